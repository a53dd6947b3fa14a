#pragma once
// The sources the SGML tokenizer reads: a file or a memory buffer behind one interface
// that hands out pieces of a line. A piece never holds a newline: the newline stays
// unread until the caller takes it as one character. Long lines are simply read in
// several pieces, never refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file.hpp"

namespace zeq {

enum class PieceStatus {
  Read,       // something was read (a piece may be empty when a newline is next)
  Exhausted,  // nothing is left
  ReadError,  // the source failed
};

class SgmlPieceReader {
 public:
  virtual ~SgmlPieceReader() = default;

  // Appends at most `max` bytes up to, not including, the next newline to `out`. A
  // carriage return that ends the piece is dropped: Linux has no text mode, and this is
  // what turns CR LF into LF for files and buffers alike.
  PieceStatus readPiece(std::size_t max, std::string& out);
  // One byte, whatever it is.
  PieceStatus readChar(char& out);
  // True when every byte has been handed out.
  virtual bool atEnd() const = 0;
  // Up to `limit` bytes from where the source begins (a file's start offset) into `out`,
  // leaving the read position where it is: 0, or the file's negative code.
  virtual int readHead(std::size_t limit, std::string& out) = 0;

 protected:
  // The unread bytes at hand (empty when atEnd() or the source failed); `more` makes
  // more of them available: Read, Exhausted or ReadError.
  virtual const char* available(std::size_t& count) = 0;
  virtual PieceStatus more() = 0;
  virtual void consume(std::size_t count) = 0;
};

// A caller's buffer that is read where it lies, neither copied nor written to: a string
// or view that outlives the reading, or a literal. A temporary string does not compile,
// as its bytes would be gone before they are read.
class InPlaceBuffer {
 public:
  InPlaceBuffer(std::string_view text) : text_(text) {}    // NOLINT(google-explicit-constructor)
  InPlaceBuffer(const std::string& text) : text_(text) {}  // NOLINT(google-explicit-constructor)
  InPlaceBuffer(const char* text) : text_(text) {}         // NOLINT(google-explicit-constructor)
  InPlaceBuffer(std::string&&) = delete;
  std::string_view view() const { return text_; }

 private:
  std::string_view text_;
};

// A memory buffer read in place, from its first byte to its last.
class BufferPieceReader final : public SgmlPieceReader {
 public:
  explicit BufferPieceReader(InPlaceBuffer text) : text_(text.view()) {}
  bool atEnd() const override { return position_ >= text_.size(); }
  int readHead(std::size_t limit, std::string& out) override;

 protected:
  const char* available(std::size_t& count) override;
  PieceStatus more() override { return atEnd() ? PieceStatus::Exhausted : PieceStatus::Read; }
  void consume(std::size_t count) override { position_ += count; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// A file read from a start offset on, in blocks.
class FilePieceReader final : public SgmlPieceReader {
 public:
  FilePieceReader(std::unique_ptr<files::File> file, std::uint64_t startOffset);
  bool atEnd() const override;
  int readHead(std::size_t limit, std::string& out) override;

 protected:
  const char* available(std::size_t& count) override;
  PieceStatus more() override;
  void consume(std::size_t count) override { blockPosition_ += count; }

 private:
  static constexpr std::size_t kBlockSize = 16384;
  std::unique_ptr<files::File> file_;
  int lengthRc_ = 0;  // the file's length could not be had when not 0
  std::uint64_t length_ = 0;
  std::uint64_t startOffset_ = 0;  // where this source begins in the file
  std::uint64_t nextOffset_ = 0;   // where the next block starts
  std::vector<char> block_;
  std::size_t blockPosition_ = 0;
  bool failed_ = false;
};

// Opens an existing regular file for reading without blocking on FIFOs or devices: 0,
// -40 when it does not exist, -48 when it cannot be opened or is no regular file, -53
// when it is larger than a structured master may be (`why`, when given, says so).
int openSgmlSourceFile(const std::string& path, std::unique_ptr<files::File>& out, std::string* why = nullptr);

}  // namespace zeq
