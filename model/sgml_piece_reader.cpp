/*
 * Feeds the tokenizer bytes from a memory buffer or a file through one pair of read loops. Those
 * loops look at the unread bytes at hand, consume what they take and ask for more only when
 * nothing is left. The buffer source has all its text at hand from the start, while the file
 * source loads one block at a time, replacing the last. A failed read or length query is
 * remembered, so later reads of that file report the error instead of an end.
 */
#include "model/sgml_piece_reader.hpp"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/files/file.hpp"
#include "platform/files/whole_file.hpp"

namespace zeq {

PieceStatus SgmlPieceReader::readPiece(std::size_t max, std::string& out) {
  bool any = false;
  std::size_t taken = 0;
  while (taken < max) {
    std::size_t count = 0;
    const char* bytes = available(count);
    if (count == 0) {
      const PieceStatus s = more();
      if (s == PieceStatus::ReadError) return s;
      if (s == PieceStatus::Exhausted) {
        // The end is reported only when this call found no bytes. Otherwise the partial piece is
        // returned first and the next call gives Exhausted.
        if (!any) return s;
        break;
      }
      continue;
    }
    any = true;
    const std::size_t want = std::min(count, max - taken);
    // With "ab\r\ncd" and a large max, the newline is found at index 3, "ab" is kept and the
    // newline stays unread.
    const void* nl = std::memchr(bytes, '\n', want);
    const std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - bytes) : want;
    out.append(bytes, n);
    consume(n);
    taken += n;
    if (nl) break;
  }
  // Checking `taken` keeps a carriage return that was already in `out` before this call.
  if (taken > 0 && out.back() == '\r') out.pop_back();
  return PieceStatus::Read;
}

PieceStatus SgmlPieceReader::readChar(char& c) {
  for (;;) {
    std::size_t count = 0;
    const char* bytes = available(count);
    if (count > 0) {
      c = bytes[0];
      consume(1);
      return PieceStatus::Read;
    }
    const PieceStatus s = more();
    if (s != PieceStatus::Read) return s;
  }
}

const char* BufferPieceReader::available(std::size_t& count) {
  count = text_.size() - std::min(position_, text_.size());
  return text_.data() + position_;
}

int BufferPieceReader::readHead(std::size_t limit, std::string& out) {
  out.assign(text_.substr(0, std::min(limit, text_.size())));
  return 0;
}

FilePieceReader::FilePieceReader(std::unique_ptr<files::File> file, std::uint64_t startOffset)
    : file_(std::move(file)), startOffset_(startOffset), nextOffset_(startOffset) {
  // A null file gets an error code here, which makes more() and readHead() return before they use
  // file_.
  lengthRc_ = file_ ? file_->length(length_) : files::kReadFailed;
}

bool FilePieceReader::atEnd() const {
  return !failed_ && lengthRc_ == 0 && blockPosition_ >= block_.size() && nextOffset_ >= length_;
}

const char* FilePieceReader::available(std::size_t& count) {
  count = block_.size() - std::min(blockPosition_, block_.size());
  return block_.data() + blockPosition_;
}

PieceStatus FilePieceReader::more() {
  if (failed_ || lengthRc_ != 0) return PieceStatus::ReadError;
  if (nextOffset_ >= length_) return PieceStatus::Exhausted;
  // A 20,000-byte file read from 0 gives blocks of 16,384 and 3,616 bytes.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, length_ - nextOffset_));
  block_.resize(n);
  blockPosition_ = 0;
  const int rc = file_->read(nextOffset_, std::span(reinterpret_cast<std::uint8_t*>(block_.data()), n));
  if (rc != 0) {
    // A file cut short while it is read fails like any other read.
    failed_ = true;
    block_.clear();
    return PieceStatus::ReadError;
  }
  nextOffset_ += n;
  return PieceStatus::Read;
}

int FilePieceReader::readHead(std::size_t limit, std::string& out) {
  out.clear();
  if (lengthRc_ != 0) return lengthRc_;
  // A section read from an offset looks at its own head, not at the file's first section.
  if (startOffset_ >= length_) return 0;
  // The check above keeps this subtraction from wrapping.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(limit, length_ - startOffset_));
  out.resize(n);
  const int rc = file_->read(startOffset_, std::span(reinterpret_cast<std::uint8_t*>(out.data()), n));
  if (rc != 0) out.clear();
  return rc;
}

int openSgmlSourceFile(const std::string& path, std::unique_ptr<files::File>& out, std::string* why) {
  std::unique_ptr<files::File> file;
  std::uint64_t size = 0;
  if (const int rc = files::PosixFile::openExisting(path, files::Access::ReadOnly, file, files::Links::Follow, &size);
      rc != 0)
    return rc;
  if (const int rc = files::checkInputSize(path, size, files::kMasterInput, why); rc != 0) return rc;
  // `out` is set only after both checks pass.
  out = std::move(file);
  return 0;
}

}  // namespace zeq
