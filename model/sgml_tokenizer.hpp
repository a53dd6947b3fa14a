#pragma once
// The SGML tokenizer under the structured master parser. It reads a master from a file
// or a memory buffer in pieces of at most 79 characters, follows file entities into up
// to two nested files inside the main document's folder, records entity declarations,
// skips comments and the document type declaration, and hands out one markup token at a
// time (start tag with its attributes, end tag, comment) with the character data read
// before it. While it reads character data it tags standard numbers
// ("<standref idref=CSA>CSA A23.1</standref>") and keeps the authors' own tags.
//
// Text is code page 437 bytes; 0xB7 (join marker) goes before a text run that begins a
// source line, 0xB6 (pilcrow pad) before an automatic tag that follows no blank.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/sgml_piece_reader.hpp"
#include "platform/files/file.hpp"

namespace zeq {

enum class TokenKind : int { StartTag = 0, EndTag = 1, Comment = 2 };

struct AttributeSlot {
  std::string name;   // at most 40 characters
  std::string value;  // at most 40 characters
};

// One input level's window: the unread rest of the previous piece, then the newest
// piece. Automatic tags are inserted into it in place.
struct LineWindow {
  static constexpr std::size_t kSize = 321;
  // One byte stays free, as for a terminator.
  static constexpr std::size_t kCapacity = kSize - 1;

  std::array<char, kSize> bytes{};
  std::size_t capacity = kCapacity;
  std::size_t readPos = 0;      // next unread character
  std::size_t end = 0;          // one past the last character
  std::size_t newestStart = 0;  // where the newest piece begins
  // Automatic tagging looks for candidates from here on only: a candidate whose tag had
  // to be dropped is not tried again.
  std::size_t tagFrom = 0;
  // Off once the level's carried text came back as its last piece.
  bool carryAllowed = true;

  std::string_view text() const { return {bytes.data(), end}; }
  std::size_t unread() const { return end - readPos; }
  // Inserts at `at` (readPos <= at <= end); false, changing nothing, when it would not fit.
  bool insert(std::size_t at, std::string_view s);
  void clear() { *this = LineWindow{capacity}; }
  explicit LineWindow(std::size_t cap = kCapacity) : capacity(cap) {}
};

struct InputLevel {
  std::unique_ptr<SgmlPieceReader> reader;  // null when the level is not open
  std::string folder;                       // the drive and folder of the level's path as written
  LineWindow window;
  bool exhausted = false;
};

class TagServr {
 public:
  static constexpr int kMaxLevels = 3;
  static constexpr std::size_t kMaxAttributes = 10;
  static constexpr std::size_t kMaxAttributeText = 40;
  static constexpr std::size_t kMaxNameLength = 42;
  static constexpr std::size_t kPieceLength = 79;
  static constexpr std::size_t kRefillReserve = 10;
  static constexpr std::size_t kMaxCarry = 40;
  static constexpr std::size_t kMaxEntityName = 8;
  static constexpr std::size_t kMaxEntityPath = 64;

  TagServr();
  ~TagServr();
  TagServr(const TagServr&) = delete;
  TagServr& operator=(const TagServr&) = delete;

  // Empties everything for a new parse: no level open, no entities, no pending text or
  // carried text, automatic tagging on with no closing tag due.
  void reset();
  // The main document's path; its folder is the base of every entity path.
  void setInputPath(std::string path) { inputPath_ = std::move(path); }
  const std::string& inputPath() const { return inputPath_; }
  // The buffer of buffer input, read in place (it must outlive the reading) and, when it
  // was read from a file, that file's path: its entity paths then resolve against that
  // file's folder, as for file input. Without a path the buffer reads no file entity.
  void setBuffer(InPlaceBuffer buffer, std::string sourcePath = {}) {
    buffer_ = buffer.view();
    bufferSource_ = std::move(sourcePath);
  }
  // A folder for the trace files; empty (the default) leaves the trace as it is.
  void setTraceFolder(std::string folder) { traceFolder_ = std::move(folder); }

  // Opens the main input as level 1: the file at inputPath(), or the given file, read
  // from startOffset on. With a trace folder set, opens the trace there first. 1 when
  // the level is open, 0 otherwise.
  int openFileInput(bool traceFlag, std::uint64_t startOffset = 0);
  int openFileInput(bool traceFlag, std::unique_ptr<files::File> file, std::uint64_t startOffset = 0);
  // The buffer given to setBuffer as level 1, from its byte `startOffset` on (none past
  // its end), with the folder of its source path: 1, or 0 when a level is already open.
  int openBufferInput(std::size_t startOffset = 0);
  // Only when no level is open: `buffer`, read in place, becomes level 1 with an empty
  // folder; it reads no file entity.
  int setBufferLevel(InPlaceBuffer buffer);
  void closeInputs();

  // Reads on until one markup token is complete: 1 with its kind, its name as written
  // (at most 42 characters), the attributes and the character data before it appended to
  // pendingText(); 0 at the end of the main input or after a read error.
  int getTag(TokenKind& kind, std::string& name);

  // A file entity as a new level; with `reader`, that source at the path's folder. 1
  // when the level is open, 0 otherwise (traced).
  int pushInput(const std::string& path, std::unique_ptr<SgmlPieceReader> reader = nullptr);
  void popInput();

  // The text of the first element `name` among the first `limit` characters of the main
  // input ('<' name '>' ... "</" name '>', any case): 1 with `text` just past the start
  // tag up to the end tag or the end of what was read; 0 with an empty view when the
  // limit is below 1, the input cannot be read or there is no such start tag. The view
  // lives until the next call or reset. The input's read position does not move.
  int findElementText(std::string_view name, std::string_view& text, std::size_t limit);

  // Character data read since the parser last took it; the parser clears it.
  std::string& pendingText() { return pending_; }
  const std::string& pendingText() const { return pending_; }
  void clearPendingText() { pending_.clear(); }
  // The attributes of the tag last read.
  const std::vector<AttributeSlot>& attributes() const { return attributes_; }
  const AttributeSlot* attribute(std::string_view name) const;
  const std::map<std::string, std::string>& entityMap() const { return entities_; }

  int level() const { return level_; }
  bool manualStandardMode() const { return manualStandard_; }
  int closingTagsDue() const { return closingDue_; }
  bool internalSubsetMode() const { return internalSubset_; }
  // The code of the read error that ended the input, 0 when none did.
  int readError() const { return readError_; }

  // Automatic standard-number tagging over a window (see the .cpp): at most one opening
  // tag; the characters inserted, or minus the length of the tail to carry.
  int insertStandardTags(LineWindow& window);
  // The closing tag after the number at the window's read position, for the start tag's
  // idref value: 11 when inserted, 0 when nothing could be.
  int insertStandardEnd(LineWindow& window, std::string_view idref);

  bool hasCarry() const { return !carry_.empty(); }
  // Appends to the carried text: 1, or 0 (nothing appended) past 40 characters.
  int appendCarry(std::string_view text);
  // Moves the carried text to the end of `target`.
  void takeCarry(std::string& target);

  // Tests lower the usable window size to reach the overflow paths, which real pieces
  // never fill: applies to the open levels and to those opened later.
  void setWindowCapacityForTesting(std::size_t capacity);

 private:
  InputLevel& current() { return levels_[static_cast<std::size_t>(level_ - 1)]; }
  int openLevelOne(std::unique_ptr<SgmlPieceReader> reader, std::string folder);
  int fill(InputLevel& level);
  void endLevel();
  bool markup(LineWindow& w, TokenKind& kind, std::string& name);
  void text(LineWindow& w);
  bool completeStandardStart(LineWindow& w);
  std::size_t parseAttribute(const LineWindow& w, std::size_t pos, std::size_t limit);
  void parseAttributes(const LineWindow& w, std::size_t pos, std::size_t limit);
  void addAttribute(std::string name, std::string value);
  void declareEntity(const LineWindow& w, std::size_t pos, std::size_t limit);
  std::size_t skipDoctype(const LineWindow& w, std::size_t pos, std::size_t limit);
  void restoreCarry(LineWindow& w);
  int entityFile(const std::string& path, std::unique_ptr<SgmlPieceReader>& reader);

  std::string pending_;
  std::vector<AttributeSlot> attributes_;
  std::map<std::string, std::string> entities_;
  std::string inputPath_;
  std::string_view buffer_;
  std::string bufferSource_;  // the file the buffer was read from; empty when unknown
  // The main document's folder: every entity path is read relative to it. Empty for
  // buffer input of no known file.
  std::string entityBase_;
  std::string traceFolder_;
  bool traceFlag_ = false;
  bool traceOpened_ = false;

  std::array<InputLevel, kMaxLevels> levels_;
  int level_ = 0;
  std::string carry_;

  bool manualStandard_ = false;
  int closingDue_ = 0;
  bool internalSubset_ = false;

  // Across the steps of one token.
  bool attributeContinuation_ = false;
  bool commentMode_ = false;
  TokenKind tagKind_ = TokenKind::StartTag;
  std::string tagName_;
  bool lineBreak_ = false;
  bool keepLineBreak_ = false;
  bool textContinues_ = false;
  bool padBeforeAutomaticTag_ = false;
  int readError_ = 0;

  std::string elementText_;
  std::size_t windowCapacity_ = LineWindow::kCapacity;
  // The piece fill() reads; a member so that its buffer serves every piece.
  std::string piece_;
  // The first markup start insertStandardTags found (outside an internal subset); it
  // holds while the window is not changed.
  std::size_t taggedMarkupStart_ = 0;
};

// Advances over blanks and newlines up to `limit`.
std::size_t skipBlanks(std::string_view text, std::size_t pos, std::size_t limit);
// Deletes the newlines of `text` in place.
void removeNewlines(std::string& text);

}  // namespace zeq
