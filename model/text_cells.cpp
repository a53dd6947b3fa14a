/*
 * Moves character and attribute bytes between plain text and rows of two-byte cells, tracks the
 * attribute that text inherits, and edits the strings of the element tree. Each row helper first
 * cuts its count to the shortest row, then works from the start and, except for one string-filling
 * helper, returns the cells handled so a caller can advance. The attribute stack relies on paired
 * pushes and pops, with refused pushes counted to keep the pairs matched.
 */
#include "model/text_cells.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "model/print_sinks.hpp"
#include "platform/trace/trace.hpp"

namespace zeq {

namespace {

// The count a helper may work on: never negative, never past any of the rows.
std::size_t usable(int n, std::size_t a, std::size_t b = SIZE_MAX, std::size_t c = SIZE_MAX) {
  // Must come before the cast, since a negative int would turn into a huge size_t and the minimum
  // would then pick a full row.
  if (n <= 0) return 0;
  // With n = 10, a row of 8 cells and a text of 5 characters, the result is 5. Rows not passed
  // default to SIZE_MAX and so never limit it.
  return std::min({static_cast<std::size_t>(n), a, b, c});
}

}  // namespace

std::size_t packTextAtr(std::span<TextAtr> out, std::string_view chars, std::uint8_t attribute, int n) {
  const std::size_t count = usable(n, out.size(), chars.size());
  for (std::size_t i = 0; i < count; ++i) out[i] = {static_cast<std::uint8_t>(chars[i]), attribute};
  return count;
}

std::size_t fillTextAtr(std::span<TextAtr> out, std::uint8_t character, std::uint8_t attribute, int n) {
  const std::size_t count = usable(n, out.size());
  std::fill_n(out.begin(), count, TextAtr{character, attribute});
  return count;
}

std::size_t replaceTextAtrChar(std::span<TextAtr> cells, std::uint8_t from, std::uint8_t to, int n) {
  const std::size_t count = usable(n, cells.size());
  for (std::size_t i = 0; i < count; ++i)
    if (cells[i].character == from) cells[i].character = to;
  return count;
}

std::size_t copyTextAtr(std::span<TextAtr> out, std::span<const TextAtr> cells, int n) {
  const std::size_t count = usable(n, out.size(), cells.size());
  // Rows may overlap when cells are shifted inside one line.
  if (count > 0) std::memmove(out.data(), cells.data(), count * sizeof(TextAtr));
  return count;
}

void getTextFromAtr(std::string& out, std::span<const TextAtr> cells, int n) {
  const std::size_t count = usable(n, cells.size());
  // Sets the exact length, so earlier content is dropped and a count of zero leaves the string
  // empty.
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(cells[i].character);
}

std::size_t copyTextFromAtr(std::span<char> out, std::span<const TextAtr> cells, int n) {
  const std::size_t count = usable(n, out.size(), cells.size());
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(cells[i].character);
  return count;
}

std::size_t getTextAndAttrFromAtr(std::string& chars, std::string& attrs, std::span<const TextAtr> cells, int n) {
  const std::size_t count = usable(n, cells.size());
  chars.resize(count);
  attrs.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    chars[i] = static_cast<char>(cells[i].character);
    attrs[i] = static_cast<char>(cells[i].attribute);
  }
  return count;
}

std::size_t copyTextAndAttrFromAtr(std::span<char> chars, std::span<char> attrs, std::span<const TextAtr> cells,
                                   int n) {
  // Both outputs share one count, so the shorter of them limits the other and characters stay
  // paired with their attributes.
  const std::size_t count = usable(n, chars.size(), attrs.size(), cells.size());
  for (std::size_t i = 0; i < count; ++i) {
    chars[i] = static_cast<char>(cells[i].character);
    attrs[i] = static_cast<char>(cells[i].attribute);
  }
  return count;
}

void AttributeStack::reset() {
  entries_.fill(0);
  entries_[0] = text_attr::kPlain;
  index_ = 0;
  refused_ = 0;
}

void AttributeStack::push(std::uint8_t bits) {
  // Index 19 is the last entry, so the base and 19 pushes fit and the next push is refused.
  if (index_ + 1 >= kDepth) {
    trace::line("model", "TEXTATR OVERFLOW!");  // the model trace's own component
    const auto i = static_cast<std::size_t>(index_);
    // Built from the entry below, so the bits of successive refused pushes replace each other
    // instead of piling up.
    entries_[i] = static_cast<std::uint8_t>((i > 0 ? entries_[i - 1] : entries_[i]) | bits);
    ++refused_;
    return;
  }
  // Read before the index moves, because top() looks at the current index.
  const std::uint8_t value = static_cast<std::uint8_t>(top() | bits);
  ++index_;
  entries_[static_cast<std::size_t>(index_)] = value;
}

void AttributeStack::pop() {
  // Pushes and pops nest, so the latest refused push is undone first, and only then do pops lower
  // the index.
  if (refused_ > 0) {
    --refused_;
    return;
  }
  // A pop without its push keeps the base entry, as the base is what text falls back to.
  if (index_ > 0) --index_;
}

bool UString::isEqual(const UString& other) const {
  if (size() != other.size()) return false;
  return text_ == other.text_;
}

bool UString::isLess(const UString& other) const {
  // char_traits<char> compares as unsigned char, and a text that ends first is smaller,
  // as its terminator is.
  return text_.compare(other.text_) < 0;
}

void UString::assign(const UString& other) {
  if (this == &other) return;
  text_ = other.text_;
}

int UString::trim(bool leading, bool collapse, bool trailing, char ch) {
  if (text_.empty()) return 0;
  const std::size_t before = text_.size();
  std::string_view view = text_;
  if (leading) {
    const std::size_t first = view.find_first_not_of(ch);
    // When the text holds nothing but ch, everything goes here and the trailing step meets an
    // empty view.
    view.remove_prefix(first == std::string_view::npos ? view.size() : first);
  }
  if (trailing) {
    const std::size_t last = view.find_last_not_of(ch);
    view.remove_suffix(last == std::string_view::npos ? view.size() : view.size() - last - 1);
  }
  // Built apart from text_, because the view still points into it.
  std::string result;
  result.reserve(view.size());
  for (std::size_t i = 0; i < view.size(); ++i) {
    // Looks at the source view, not the result, so a run of any length keeps just its first blank:
    // "a   b" becomes "a b".
    if (collapse && view[i] == ' ' && i > 0 && view[i - 1] == ' ') continue;
    result.push_back(view[i]);
  }
  text_ = std::move(result);
  // Trimming can only shorten the text, so comparing lengths is enough to detect a change.
  return text_.size() != before ? 1 : 0;
}

int Text::printRaw(ExportLineSink& sink) const { return sink.line(nullptr, getString(), 0); }

int insertTextAt(std::string& buffer, std::string_view text, int position, int capacity) {
  if (position < 0 || capacity <= 0 || position >= capacity - 1) return 0;
  // The extra 1 is the terminator: with capacity 10 and 5 bytes held, 4 more fit and 5 are
  // refused.
  if (buffer.size() + text.size() + 1 > static_cast<std::size_t>(capacity)) return 0;
  const auto at = std::min(static_cast<std::size_t>(position), buffer.size());
  buffer.insert(at, text);
  return 1;
}

}  // namespace zeq
