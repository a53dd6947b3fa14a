/*
 * Runs a converter module on a thread of its own and turns its callbacks into plain read and write
 * calls. While one side works on the shared block the other waits on an event, and that hand-over
 * alone orders the unguarded members. Cancelling and the module's return signal through the same
 * two events, so a woken side has to look at the flags before it trusts the block. The
 * process-wide slot is claimed in start and given up once the thread is joined.
 */
#include "platform/converters/conversion_worker.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/converters/converter_module.hpp"

namespace zeq::converters {

namespace {

// The module's callbacks carry no context: they reach the one running conversion here.
std::mutex currentMutex;
ConversionWorker* currentConverter = nullptr;

ConversionWorker* current() {
  std::lock_guard lock(currentMutex);
  return currentConverter;
}

}  // namespace

struct WorkerCallbacks {
  static int32_t output(int32_t bytes, int32_t percent) {
    ConversionWorker* worker = current();
    return worker != nullptr ? worker->onOutput(bytes, percent) : ZEQ_CONVERTER_STOP;
  }
  static int32_t input(int32_t /*unused*/, int32_t percent) {
    ConversionWorker* worker = current();
    return worker != nullptr ? worker->onInput(percent) : ZEQ_CONVERTER_STOP;
  }
  static void release(ConversionWorker* worker) {
    std::lock_guard lock(currentMutex);
    // The comparison keeps a worker from clearing a slot that another one has claimed since.
    if (currentConverter == worker) currentConverter = nullptr;
  }
};

// Joins through finish, so destroying an unfinished backward conversion ends its input normally
// and lets the module complete the document from what was written.
ConversionWorker::~ConversionWorker() { finish(); }

int ConversionWorker::start(const ConverterModule& module, const std::string& path, Direction direction) {
  if ((direction == Direction::Forward ? module.foreignToRtf == nullptr : module.rtfToForeign == nullptr))
    return kConversionNoEntryPoint;
  {
    std::lock_guard lock(currentMutex);
    // A finished but unjoined thread counts as busy too: assigning to a joinable std::thread would
    // terminate the program.
    if (currentConverter != nullptr || thread_.joinable()) return kConversionBusy;
    currentConverter = this;
  }
  module_ = &module;
  direction_ = direction;
  done_ = false;
  error_ = false;
  cancelled_ = false;
  inputEnded_ = false;
  percent_ = 0;
  moduleResult_ = 0;
  bytesInBlock_ = 0;
  readOffset_ = 0;
  totalWritten_ = 0;
  readyEvent_.reset();
  resumeEvent_.reset();

  fileName_ = path;
  // The size counts the NUL and the length does not: "a.doc" gives 6 and 5. The blocks point into
  // members because the module uses them after start has returned.
  fileBlock_ = {fileName_.data(), fileName_.size() + 1, fileName_.size()};
  shared_.assign(ZEQ_CONVERTER_SHARED_BLOCK_SIZE, 0);
  sharedBlock_ = {shared_.data(), shared_.size(), 0};
  className_.assign(ZEQ_CONVERTER_CLASS_NAME_SIZE, 0);
  classBlock_ = {className_.data(), className_.size(), 0};
  subset_.assign(1, 0);
  subsetBlock_ = {subset_.data(), subset_.size(), 0};
  try {
    thread_ = std::thread(&ConversionWorker::run, this);
  } catch (const std::system_error&) {
    done_ = true;
    WorkerCallbacks::release(this);
    return kConversionFailed;
  }
  return 0;
}

void ConversionWorker::run() {
  int32_t result = 0;
  if (direction_ == Direction::Forward) {
    result = module_->foreignToRtf(&fileBlock_, nullptr, &sharedBlock_, &classBlock_, &subsetBlock_,
                                   &WorkerCallbacks::output);
    // The reader asks for more once it has taken the last block.
    if (!cancelled_) {
      // Passes at once after a delivered block, whose request is still signalled; if the module
      // delivered nothing, it waits for the first read or a cancel.
      resumeEvent_.wait();
      resumeEvent_.reset();
    }
  } else {
    result = module_->rtfToForeign(&fileBlock_, nullptr, &sharedBlock_, &classBlock_, &WorkerCallbacks::input);
  }
  moduleResult_ = result;
  if (result != 0) error_ = true;
  percent_ = 100;
  // Must precede the signal, since the woken caller tells the end from a new block by this flag.
  done_ = true;
  readyEvent_.set();
}

int32_t ConversionWorker::onOutput(int32_t bytes, int32_t percent) {
  percent_ = percent;
  if (shared_.empty()) return ZEQ_CONVERTER_NO_OUTPUT_BLOCK;
  if (cancelled_) return ZEQ_CONVERTER_STOP;
  if (bytes <= 0) return ZEQ_CONVERTER_GO_ON;
  resumeEvent_.wait();
  resumeEvent_.reset();
  if (cancelled_) return ZEQ_CONVERTER_STOP;
  // Caps the module's count at the block size, so read never copies past the buffer.
  bytesInBlock_ = std::min(static_cast<std::size_t>(bytes), shared_.size());
  sharedBlock_.length = bytesInBlock_;
  readyEvent_.set();
  // Holds the module until the block is used up, as it would otherwise overwrite it. The event
  // stays set on purpose: the next callback's first wait consumes it.
  resumeEvent_.wait();
  if (cancelled_) return ZEQ_CONVERTER_STOP;
  return ZEQ_CONVERTER_GO_ON;
}

int32_t ConversionWorker::onInput(int32_t percent) {
  percent_ = percent;
  if (shared_.empty()) return ZEQ_CONVERTER_NO_INPUT_BLOCK;
  if (cancelled_) return ZEQ_CONVERTER_STOP;
  // No caller will signal again after the empty block, so a further request must not wait.
  if (inputEnded_) return 0;
  readyEvent_.set();
  resumeEvent_.wait();
  resumeEvent_.reset();
  if (cancelled_) return ZEQ_CONVERTER_STOP;
  return static_cast<int32_t>(bytesInBlock_);
}

// With blocks of 4096, 4096 and 1000 bytes, a request for 10000 returns 9192, and the next call
// returns 0 or the failure.
long ConversionWorker::read(char* out, std::size_t n) {
  if (direction_ != Direction::Forward) return kConversionWrongDirection;
  if (!thread_.joinable()) return error_ || cancelled_ ? kConversionFailed : 0;
  std::size_t copied = 0;
  while (copied < n) {
    if (readOffset_ >= bytesInBlock_) {
      resumeEvent_.set();
      readyEvent_.wait();
      readyEvent_.reset();
      if (cancelled_ || error_ || done_) {
        // The worker has finished (and fails the next request when the module reported an
        // error); it waits for nothing more.
        thread_.join();
        WorkerCallbacks::release(this);
        bytesInBlock_ = 0;
        readOffset_ = 0;
        break;
      }
      readOffset_ = 0;
    }
    const std::size_t take = std::min(n - copied, bytesInBlock_ - readOffset_);
    std::memcpy(out + copied, shared_.data() + readOffset_, take);
    readOffset_ += take;
    copied += take;
  }
  if (copied == 0 && (error_ || cancelled_)) return kConversionFailed;
  return static_cast<long>(copied);
}

long ConversionWorker::write(const char* data, std::size_t n) {
  if (direction_ != Direction::Backward) return kConversionWrongDirection;
  if (!thread_.joinable()) return error_ ? kConversionFailed : kConversionEnded;
  totalWritten_ += static_cast<long long>(n);
  std::size_t sent = 0;
  while (sent < n) {
    readyEvent_.wait();
    readyEvent_.reset();
    if (error_ || cancelled_) return kConversionFailed;
    if (done_) return kConversionEnded;
    const std::size_t piece = std::min(n - sent, shared_.size());
    std::memcpy(shared_.data(), data + sent, piece);
    bytesInBlock_ = piece;
    sharedBlock_.length = piece;
    sent += piece;
    // Returns without waiting for the last piece to be converted, so an error in it shows only in
    // a later call.
    resumeEvent_.set();
  }
  return static_cast<long>(n);
}

void ConversionWorker::cancel() {
  // Set before the events, so that whoever wakes sees it.
  cancelled_ = true;
  resumeEvent_.set();
  readyEvent_.set();
}

int ConversionWorker::finish() {
  if (thread_.joinable()) {
    if (direction_ == Direction::Forward) {
      if (!done_) {
        cancelled_ = true;
        resumeEvent_.set();
      }
    } else if (!done_ && !cancelled_) {
      // An empty block ends the input of a backward conversion.
      readyEvent_.wait();
      readyEvent_.reset();
      if (!done_) {
        bytesInBlock_ = 0;
        sharedBlock_.length = 0;
        inputEnded_ = true;
        resumeEvent_.set();
      }
    }
    thread_.join();
    WorkerCallbacks::release(this);
  }
  // A cancelled conversion returns 0 even if the module reported an error.
  return error_ && !cancelled_ ? kConversionFailed : 0;
}

}  // namespace zeq::converters
