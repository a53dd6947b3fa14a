/*
 * Wraps text into lines by working out cuts first, as offsets and lengths, and copying bytes only
 * afterwards. Because the cuts are plain positions, splitAtCuts can apply them to a second string
 * aligned with the text, and its pieces then match line for line.
 */
#include "text/text_wrap.hpp"

#include <algorithm>
#include <cstdint>

#include "model/line_layout.hpp"

namespace zeq {

namespace {

std::size_t skipBreaks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isBreakChar(static_cast<std::uint8_t>(text[pos]))) ++pos;
  return pos;
}

}  // namespace

// Breaks before a line belong to no cut, so cuts need not touch, and text made only of breaks
// gives none.
WrapLayout wrapTextCuts(std::string_view text, int firstWidth, int furtherWidth, int firstColumn, int lastLine,
                        int firstLine) {
  WrapLayout layout;
  if (furtherWidth == kWrapSameWidth) furtherWidth = firstWidth;
  const int column = std::clamp(firstColumn, 1, kWrapLastColumn);
  // Never below kMinWrapWidth, which also keeps the clamp's bounds in order.
  const int room = std::max(kMinWrapWidth, kWrapLastColumn - column + 1);
  const auto fit = [room](int width) { return std::clamp(width, kMinWrapWidth, room); };
  const int widths[2] = {fit(firstWidth), fit(furtherWidth)};
  const long long allowed = std::max(1LL, static_cast<long long>(lastLine) - firstLine + 1);

  std::string scratch(static_cast<std::size_t>(room), ' ');
  std::size_t pos = skipBreaks(text, 0);
  while (pos < text.size()) {
    if (static_cast<long long>(layout.cuts.size()) + 1 == allowed) {
      // No line left to wrap into: the rest goes whole, so nothing is lost.
      const std::size_t rest = text.size() - pos;
      layout.cuts.push_back({pos, rest});
      std::size_t shown = rest;
      while (shown > 0 && isBreakChar(static_cast<std::uint8_t>(text[pos + shown - 1]))) --shown;
      // The cut is already pushed, so size 1 means the first width applies. With width 10, 12
      // bytes ending in 2 breaks still fit.
      layout.lastTookRest = shown > static_cast<std::size_t>(widths[layout.cuts.size() == 1 ? 0 : 1]);
      break;
    }
    const int width = widths[layout.cuts.empty() ? 0 : 1];
    // The copy rule looks one character past the width at most, so a window of width + 1
    // keeps its indexes small however long the text is.
    const std::string_view window = text.substr(pos, static_cast<std::size_t>(width) + 1);
    int index = 0;
    int limit = width - 1;
    (void)copyTextToWidth(window, index, static_cast<int>(window.size()) - 1, scratch, 0, limit, 1);
    // At least one byte goes, or the loop might never end.
    const std::size_t taken = static_cast<std::size_t>(std::max(index, 1));
    layout.cuts.push_back({pos, taken});
    pos = skipBreaks(text, pos + taken);
  }
  return layout;
}

std::vector<std::string> splitAtCuts(std::string_view parallel, const std::vector<WrapCut>& cuts) {
  std::vector<std::string> pieces;
  pieces.reserve(cuts.size());
  for (const WrapCut& cut : cuts) {
    // A shorter parallel string gives empty pieces, keeping one per cut; substr would throw for an
    // offset beyond the end.
    if (cut.offset >= parallel.size())
      pieces.emplace_back();
    else
      pieces.emplace_back(parallel.substr(cut.offset, cut.length));
  }
  return pieces;
}

int wrapTextToList(std::vector<std::string>& lines, std::string_view text, int firstWidth, int furtherWidth,
                   int firstColumn, int lastLine, int firstLine) {
  lines = splitAtCuts(text, wrapTextCuts(text, firstWidth, furtherWidth, firstColumn, lastLine, firstLine).cuts);
  return 1;
}

}  // namespace zeq
