#pragma once
// One conversion through a loaded module on a worker thread of its own, with the 4096-byte
// block hand-over the modules expect: two manual-reset events, readyEvent (the worker has
// something for the caller, or has finished) and resumeEvent (the caller is ready for
// the worker). One conversion runs in the process at a time; the module's callbacks
// carry no context, so they reach the running conversion through one guarded global.
//
// Forward (foreign document to RTF, for reading): read() blocks until the worker hands
// over a block, copies from it and asks for the next when it is used up. Backward (RTF
// to a foreign document, for writing): write() hands over pieces of at most 4096 bytes;
// finish() sends the empty block that ends the input. Destroying a forward conversion
// that was not read to its end cancels it: the waiting callback returns
// ZEQ_CONVERTER_STOP, the module returns and the thread is joined.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/converters/converter_abi.h"
#include "platform/converters/manual_reset_event.hpp"

namespace zeq::converters {

class ConverterModule;

// Results (negative) of the worker's operations.
inline constexpr int kConversionBusy = -1;          // another conversion is running
inline constexpr int kConversionNoEntryPoint = -2;  // the module lacks the direction's entry point
inline constexpr int kConversionFailed = -3;        // the module reported an error
inline constexpr int kConversionEnded = -4;         // backward: the module stopped taking input
inline constexpr int kConversionWrongDirection = -5;

enum class Direction { Forward, Backward };

class ConversionWorker {
 public:
  ConversionWorker() = default;
  ~ConversionWorker();
  ConversionWorker(const ConversionWorker&) = delete;
  ConversionWorker& operator=(const ConversionWorker&) = delete;

  // Starts the module on the document at path (UTF-8, passed unchanged): 0, or
  // kConversionBusy when a conversion (this one or another) is running, or
  // kConversionNoEntryPoint. The module must outlive the conversion.
  int start(const ConverterModule& module, const std::string& path, Direction direction);

  // Forward: copies up to n bytes of RTF; 0 once the conversion has ended,
  // kConversionFailed when the module reported an error (this and every later call).
  long read(char* out, std::size_t n);

  // Backward: hands over n bytes in pieces; n, or kConversionFailed / kConversionEnded.
  long write(const char* data, std::size_t n);

  // Ends the conversion: a backward one gets the empty block that ends its input, a
  // forward one is cancelled; then the thread is joined. 0, or kConversionFailed when
  // the module reported an error.
  int finish();

  // Cancels a running conversion from any thread: the module's next callback (a poll
  // with 0 bytes included) returns ZEQ_CONVERTER_STOP, and a read or write waiting for
  // the worker returns kConversionFailed. finish() still joins the thread.
  void cancel();

  bool running() const { return thread_.joinable(); }
  int percent() const { return percent_.load(); }
  // What the module's entry point returned (0 until it has returned, and on success).
  int32_t moduleResult() const { return moduleResult_.load(); }
  long long bytesWritten() const { return totalWritten_; }

 private:
  friend struct WorkerCallbacks;
  void run();
  int32_t onOutput(int32_t bytes, int32_t percent);
  int32_t onInput(int32_t percent);

  const ConverterModule* module_ = nullptr;
  Direction direction_ = Direction::Forward;
  std::thread thread_;
  ManualResetEvent readyEvent_;
  ManualResetEvent resumeEvent_;
  std::atomic<bool> done_{true};
  std::atomic<bool> error_{false};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> inputEnded_{false};
  std::atomic<int> percent_{0};
  std::atomic<int32_t> moduleResult_{0};
  // Written by one side while the other waits on an event (the event orders them).
  std::size_t bytesInBlock_ = 0;
  std::size_t readOffset_ = 0;
  long long totalWritten_ = 0;
  std::vector<char> shared_;
  std::string fileName_;
  std::vector<char> className_;
  std::vector<char> subset_;
  ZeqConverterBlock fileBlock_{};
  ZeqConverterBlock sharedBlock_{};
  ZeqConverterBlock classBlock_{};
  ZeqConverterBlock subsetBlock_{};
};

}  // namespace zeq::converters
