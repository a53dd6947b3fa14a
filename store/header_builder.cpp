// Header text building: HeaderData laid out into the items of a header layout, and the
// laid-out header put in place of the old header block of a native text.

#include <algorithm>
#include <cstring>

#include "model/section_content.hpp"
#include "store/hdr_utils.hpp"

namespace zeq {
namespace {

constexpr char kSeparator = '\x0E';
constexpr char kBlank176 = '\xB0';
constexpr int kFamilyTitleWrap = 18;

int longestFamilyLine(int language) {
  std::size_t n = 0;
  for (std::string_view line : familyTitle(language)) n = std::max(n, line.size());
  return static_cast<int>(n);
}

}  // namespace

std::string_view trimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void placeInRow(std::string& row, int first, int last, std::string_view s) {
  for (std::size_t j = 0; j < s.size(); ++j) {
    const int c = first + static_cast<int>(j);
    if (c > last || c > static_cast<int>(row.size())) break;
    row[static_cast<std::size_t>(c - 1)] = s[j];
  }
}

int checkFieldSeparators(std::string& cells, int lines, int width) {
  if (cells.find(kSeparator) == std::string::npos) return 0;
  int parts = 0;
  bool fits = true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t sep = cells.find(kSeparator, start);
    const std::size_t end = sep == std::string::npos ? cells.size() : sep;
    ++parts;
    const std::string_view part = trimTrailingBlanks(std::string_view(cells).substr(start, end - start));
    if (static_cast<int>(part.size()) > width) fits = false;
    if (sep == std::string::npos) break;
    start = sep + 1;
  }
  if (fits && parts <= lines) return 1;
  // A separator that cannot be honoured must not reach the header line as a byte 14.
  std::replace(cells.begin(), cells.end(), kSeparator, ' ');
  return 0;
}

int extractNextField(std::size_t& end, std::size_t& position, std::size_t last, std::string& target,
                     std::string_view cells) {
  last = std::min(last, cells.size());
  std::size_t p = std::min(position, last);
  const std::size_t sep = cells.substr(0, last).find(kSeparator, p);
  const std::size_t stop = sep == std::string_view::npos ? last : sep;
  target.assign(cells.substr(p, stop - p));
  end = stop;
  position = sep == std::string_view::npos ? last : sep + 1;
  return sep == std::string_view::npos ? 0 : 1;
}

int HDRUtils::setHdrDataIntoLayout(int items, int lines, int columns) {
  if (!loaded) return rc::kHeaderNotLoaded;
  lines = std::clamp(lines, 1, kHeaderLines);
  columns = std::clamp(columns, 1, kHeaderColumns);
  items = std::clamp(items, 0, itemCount_);
  for (int k = 0; k < kHeaderLines; ++k)
    lineTable.line[static_cast<std::size_t>(k)].text =
        k < lines ? std::string(static_cast<std::size_t>(columns), ' ') : std::string();
  laidOutLines_ = lines;
  const bool layout2 = layoutNumber == 2;

  std::string overflow;  // layout 2: what item 1 could not hold
  for (int i = 1; i <= items && i <= 6; ++i) {
    if (!itemUsable(i)) continue;
    const HeaderLayoutItem& it = itemTable[static_cast<std::size_t>(i - 1)];
    // The item's text.
    std::string text;
    switch (i) {
      case 1:
        text = data.item(1);
        if (!layout2 && !data.item(2).empty()) {
          text += text.find(kSeparator) != std::string::npos ? kSeparator : ' ';
          text += data.item(2);
        }
        break;
      case 2: text = data.item(3); break;
      case 3: text = data.item(4); break;
      case 4: text = data.item(5); break;
      case 5: text = data.item(6); break;
      default:
        text = overflow;
        if (!data.item(2).empty()) {
          if (!text.empty()) text += text.find(kSeparator) != std::string::npos ? kSeparator : ' ';
          text += data.item(2);
        }
        break;
    }
    if (layout2 && i == 2) std::replace(text.begin(), text.end(), kSeparator, ' ');

    // The rectangle, clipped to the header.
    const int firstLine = it.firstLine;
    const int lastLine = std::min<int>(it.lastLine, lines);
    const int first = it.firstColumn;
    const int last = std::min<int>(it.lastColumn, columns);
    if (firstLine > lastLine || first > last) {
      if (i == 1) overflow = text;
      continue;
    }
    const int width = last - first + 1;
    const int height = lastLine - firstLine + 1;
    std::string rest;
    if (checkFieldSeparators(text, height, width) == 1) {
      std::size_t position = 0;
      std::size_t end = 0;
      std::string part;
      for (int k = firstLine; k <= lastLine && position < text.size(); ++k) {
        const int more = extractNextField(end, position, text.size(), part, text);
        placeInRow(lineTable.line[static_cast<std::size_t>(k - 1)].text, first, last, trimTrailingBlanks(part));
        if (!more) break;
      }
    } else {
      // The family title keeps its fixed three lines. Wrapping at column 18 alone
      // would not give them ("SPECIFICATION TEXTS ZEQ" fits 25 columns), so where the item
      // holds them each line goes on its own; elsewhere the English first line wraps at 18.
      const int language = text == familyTitleText(0) ? 0 : text == familyTitleText(1) ? 1 : -1;
      const bool family = !layout2 && i == 1 && language >= 0;
      std::size_t p = 0;
      if (family && height >= 3 && width >= longestFamilyLine(language)) {
        int k = firstLine;
        for (std::string_view l : familyTitle(language))
          placeInRow(lineTable.line[static_cast<std::size_t>(k++ - 1)].text, first, last, l);
        p = text.size();
      }
      const bool wrap18 = family && language == 0 && width > kFamilyTitleWrap;
      for (int k = firstLine; k <= lastLine && p < text.size(); ++k) {
        if (k > firstLine)
          while (p < text.size() && text[p] == ' ') ++p;
        if (p >= text.size()) break;
        const int lineLast = (wrap18 && k == firstLine) ? std::min(last, first + kFamilyTitleWrap - 1) : last;
        const std::size_t w = static_cast<std::size_t>(lineLast - first + 1);
        std::string& line = lineTable.line[static_cast<std::size_t>(k - 1)].text;
        if (text.size() - p <= w) {
          placeInRow(line, first, lineLast, std::string_view(text).substr(p));
          p = text.size();
          break;
        }
        // Break at the last blank that keeps the piece within the width.
        std::size_t cut = std::string::npos;
        for (std::size_t j = p + w; j > p; --j)
          if (text[j] == ' ') {
            cut = j;
            break;
          }
        if (cut == std::string::npos) cut = p + w;
        placeInRow(line, first, lineLast, trimTrailingBlanks(std::string_view(text).substr(p, cut - p)));
        p = cut;
      }
      while (p < text.size() && text[p] == ' ') ++p;
      rest = text.substr(p);
    }
    // In layout 2 what the first item cannot hold runs on in the sixth, the second project
    // line; in layout 1 nothing runs on.
    if (i == 1) overflow = layout2 ? rest : std::string();

    // A right-justified item's lines are pushed against its right edge.
    if (it.justification == 3) {
      for (int k = firstLine; k <= lastLine; ++k) {
        std::string& line = lineTable.line[static_cast<std::size_t>(k - 1)].text;
        const std::string segment = line.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width));
        const std::string_view used = trimTrailingBlanks(segment);
        if (used.empty()) continue;
        std::string shifted(static_cast<std::size_t>(width) - used.size(), ' ');
        shifted += used;
        line.replace(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width), shifted);
      }
    }
  }

  // Trailing blanks go; an empty line or a leading blank becomes the hard blank (0xB0),
  // which nothing trims, so the header keeps its lines and its columns.
  for (int k = 0; k < lines; ++k) {
    std::string& line = lineTable.line[static_cast<std::size_t>(k)].text;
    line.resize(trimTrailingBlanks(line).size());
    if (line.empty())
      line = std::string(1, kBlank176);
    else if (line[0] == ' ')
      line[0] = kBlank176;
  }
  return 0;
}

int HDRUtils::storeZEQ1Header(std::string* out, std::size_t* outLength, std::string_view text,
                              const HeaderLayout& layout) {
  // Nowhere to write: refused before anything is laid out.
  if (!out || !outLength) return rc::kHeaderNoOutput;
  *outLength = 0;
  layoutNumber = layout.layout > 1 ? 2 : 1;
  buildHeaderGrid(&layout);
  const int lines = std::clamp<int>(layout.lines, 1, kHeaderLines);
  const int columns = std::clamp<int>(layout.columns, 1, kHeaderColumns);
  if (const int rc = setHdrDataIntoLayout(itemCount_, lines, columns); rc != 0) return rc;

  // Without a native header read from this text the new block goes behind its format line.
  std::size_t begin = blockBegin;
  std::size_t end = blockEnd;
  bool topRule = parse.topRule != 0;
  bool bottomRule = parse.bottomRule != 0;
  std::uint8_t topControl = topRuleControl_;
  std::uint8_t bottomControl = bottomRuleControl_;
  if (parse.lineCount == 0 || end == 0) {
    begin = 0;
    if (text.size() >= 2 && text[0] == 0 && text[1] == 3) {
      const std::size_t lf = text.find('\n');
      begin = lf == std::string_view::npos ? text.size() : lf + 1;
    }
    end = begin;
    topRule = bottomRule = false;
  }
  // The lines before the block, each with its line feed within 163 bytes.
  constexpr std::size_t kLineReach = 163;
  if (begin > text.size()) return rc::kHeaderLeadingLine;
  for (std::size_t p = 0; p < begin;) {
    const std::size_t lf = text.substr(p, std::min(kLineReach, begin - p)).find('\n');
    if (lf == std::string_view::npos) return rc::kHeaderLeadingLine;
    p += lf + 1;
  }
  // The old block is exactly the span the reader recorded.
  if (end > text.size() || end < begin) return rc::kHeaderBlockLine;

  std::string result;
  result.reserve(text.size() + static_cast<std::size_t>(lines) * 2 * (kHeaderColumns + 3) + 2 * (kHeaderColumns + 3));
  result.append(text.substr(0, begin));
  auto rule = [&](std::uint8_t control) {
    result += static_cast<char>(control);
    result.append(static_cast<std::size_t>(columns), '_');
    result += "\r\n";
  };
  // The new block keeps the rules the old one had: each line as level 0 text, with its
  // attribute line where it has marks.
  if (topRule) rule(topControl);
  for (int k = 0; k < lines; ++k) {
    const HeaderLine& l = lineTable.line[static_cast<std::size_t>(k)];
    result += '\0';
    result += trimTrailingBlanks(l.text);
    result += "\r\n";
    if (l.hasAttributes) {
      result += static_cast<char>(l.attrControl);
      result += trimTrailingBlanks(l.attr);
      result += "\r\n";
    }
  }
  if (bottomRule) rule(bottomControl);
  // The body unchanged, whatever its line lengths and ending.
  result.append(text.substr(end));
  // Handed out only when whole: a failure above leaves a length of 0.
  *outLength = result.size();
  *out = std::move(result);
  return 0;
}

const char* HDRUtils::setScanText(std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  const std::size_t n = std::min<std::size_t>(text.size(), scanText.size() - 1);
  std::memcpy(scanText.data(), text.data(), n);
  scanText[n] = '\0';
  return scanText.data();
}

void HDRUtils::nextQuotedToken(std::string& token, const char*& position) const {
  token.clear();
  const char* start = scanText.data();
  const char* end = start + std::strlen(start);
  if (!position || position < start || position > end) {
    position = nullptr;
    return;
  }
  if (position == start && (start == end || *start != '"')) {
    token.assign(start, end);
    position = nullptr;
    return;
  }
  const char* p = position;
  if (p == start && *p == '"') ++p;
  const char* q = std::find(p, end, '"');
  token.assign(p, q);
  if (q == end) {
    position = nullptr;
    return;
  }
  const char* next = std::find(q + 1, end, '"');
  position = next == end ? nullptr : next + 1;
}

}  // namespace zeq
