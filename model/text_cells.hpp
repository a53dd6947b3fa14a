#pragma once
// Attributed text cells, the small helpers over rows of them, the attribute stack of the
// line layout, and the counted strings of the element tree. Text is code page 437 bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zeq {

// One laid-out character: the character and its attribute byte. Rows of cells are
// contiguous (std::vector<TextAtr>, std::array, spans over them).
struct TextAtr {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0;

  friend bool operator==(const TextAtr&, const TextAtr&) = default;
};
static_assert(sizeof(TextAtr) == 2);

// Attribute bytes the model writes.
namespace text_attr {
inline constexpr std::uint8_t kOrdinary = 0x70;    // cleared lines and buffers, default texts
inline constexpr std::uint8_t kPlain = 0x10;       // body text, inserted filler, stack base
inline constexpr std::uint8_t kHighlight = 0x60;   // header number or title set apart
inline constexpr std::uint8_t kUnderline = 0x80;   // bit: shown as an underline mark
inline constexpr std::uint8_t kEmphasis40 = 0x40;  // bits elements add to the inherited value
inline constexpr std::uint8_t kEmphasis50 = 0x50;
inline constexpr std::uint8_t kEmphasis8E = 0x8E;
// Plain text of the header builders, the line-pair code and the header display.
inline constexpr std::uint8_t kPlainText = 0x20;
}  // namespace text_attr

// Characters with a control role inside cell text.
namespace text_char {
inline constexpr std::uint8_t kPilcrowPad = 0xB6;    // pad and paragraph end; trailing ones dropped
inline constexpr std::uint8_t kJoinMarker = 0xB7;    // a run that began a source line
inline constexpr std::uint8_t kDotBlank = 0xFA;      // breaks and trims like a blank, prints as one
inline constexpr std::uint8_t kHardSpace = 0xB0;     // the nbsp entity; never a break point
inline constexpr std::uint8_t kFieldSeparator = 14;  // header builders, replaced by a blank later
}  // namespace text_char

// Cell helpers. `n` is a cell count; 0 or less does nothing. Counts are cut to the rows
// given, so nothing is ever read or written past a span's end. Results are positions
// relative to the start of the span the cells were written to or read from.

// n characters of `chars`, all with `attribute`; the position after the last cell.
std::size_t packTextAtr(std::span<TextAtr> out, std::string_view chars, std::uint8_t attribute, int n);
// n equal cells; the position after them.
std::size_t fillTextAtr(std::span<TextAtr> out, std::uint8_t character, std::uint8_t attribute, int n);
// Replaces the character half where it equals `from`; the position after the cells.
std::size_t replaceTextAtrChar(std::span<TextAtr> cells, std::uint8_t from, std::uint8_t to, int n);
// Copies n cells; returns the count copied.
std::size_t copyTextAtr(std::span<TextAtr> out, std::span<const TextAtr> cells, int n);
// out := the n characters (a string of its own, so it is terminated).
void getTextFromAtr(std::string& out, std::span<const TextAtr> cells, int n);
// Writes the n characters into `out` with no terminator; the source position after them.
std::size_t copyTextFromAtr(std::span<char> out, std::span<const TextAtr> cells, int n);
// chars := the n characters, attrs := their n attribute bytes; the source position after.
std::size_t getTextAndAttrFromAtr(std::string& chars, std::string& attrs, std::span<const TextAtr> cells, int n);
// The same into existing storage, no terminators.
std::size_t copyTextAndAttrFromAtr(std::span<char> chars, std::span<char> attrs, std::span<const TextAtr> cells, int n);

// The attribute that character data is laid out with. An element that sets its text apart
// pushes the top value with its bits added, lays out its children and pops.
class AttributeStack {
 public:
  static constexpr int kDepth = 20;

  AttributeStack() { reset(); }

  // Index 0 with entry 0x10: the state every parse starts from.
  void reset();
  // Pushes top | bits. At the limit the push is refused ("TEXTATR OVERFLOW!"): the top
  // entry becomes the one below it with the bits added, and the index stays.
  void push(std::uint8_t bits);
  // Undoes one push; the pop that matches a refused push leaves the index where it is.
  void pop();

  std::uint8_t top() const { return entries_[static_cast<std::size_t>(index_)]; }
  int index() const { return index_; }

 private:
  std::array<std::uint8_t, kDepth> entries_{};
  int index_ = 0;
  int refused_ = 0;  // refused pushes whose pops are still to come
};

class ExportLineSink;
class LineFormatter;
class PrintCallback;

// A counted string of the element tree: the text and its size with the terminator
// (length + 1). Copies copy the text.
class UString {
 public:
  UString() = default;
  explicit UString(std::string_view text) : text_(text) {}
  // A null string counts as empty.
  explicit UString(const char* text) : text_(text ? text : "") {}
  virtual ~UString() = default;
  UString(const UString&) = default;
  UString& operator=(const UString&) = default;

  int size() const { return static_cast<int>(text_.size()) + 1; }
  virtual const std::string& getString() const { return text_; }
  virtual std::string& getBuffer() { return text_; }
  // Sizes first: texts of different sizes are never compared byte by byte.
  virtual bool isEqual(const UString& other) const;
  // Byte by byte as unsigned values; a text is less than a longer one it begins.
  virtual bool isLess(const UString& other) const;

  void assign(const UString& other);
  // Removes `ch` from the start (leading) and the end (trailing); collapse turns every
  // run of two or more blanks into one blank, whatever `ch` is. 1 when anything was
  // removed, else 0.
  int trim(bool leading, bool collapse, bool trailing, char ch);

 private:
  std::string text_;
};

// A character-data node of the element tree.
class Text : public UString {
 public:
  using UString::UString;

  // Unformatted output for the plain-text walk: the sink gets no line record, the text
  // and end flag 0; its result is returned.
  virtual int printRaw(ExportLineSink& sink) const;
  // Lays the text out as one run with the top of the formatter's attribute stack.
  virtual void outputTo(LineFormatter& formatter, PrintCallback& cb) const;
};

// Inserts `text` into `buffer` at `position`, the buffer holding at most `capacity` bytes
// with its terminator. Refused (0, nothing changed) when the joined text and terminator
// would exceed the capacity, for a negative position, or for a position of capacity - 1
// or more. A position at or past the end appends. 1 when inserted.
int insertTextAt(std::string& buffer, std::string_view text, int position, int capacity);

}  // namespace zeq
