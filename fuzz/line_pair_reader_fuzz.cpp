// Any bytes as line-pair section text: the first byte picks the column format (its low
// bit), the rest is the region. Every line is read and classified as the export route and
// the structure list do; nothing may crash, read outside the region, loop or break the
// reader's promises.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "text/line_pair_text.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int format = data[0] & 1;
  // The region alone in a block of its own size: a read past it is a finding.
  const std::vector<char> region(data + 1, data + size);
  const int length = static_cast<int>(std::min<std::size_t>(region.size(), 1u << 24));

  zeq::ZEQParser parser(format);
  static const char none = 0;  // an empty vector may have no data(): that would be no region at all
  parser.setRange(region.empty() ? &none : region.data(), length);
  static const zeq::ANSI_OEM_Cnvrt tables;
  int lastNumber = 0;
  int lines = 0;
  zeq::ZEQLine remembered;
  while (parser.readLine()) {
    ++lines;
    if (lines == 2) {
      parser.saveRewindPoint();
      remembered = parser.currentLine();
    }
    // Each line takes at least its control byte, and then comes one end line.
    require(lines <= length + 1);
    const zeq::ZEQLine& line = parser.currentLine();
    require(line.text.size() <= zeq::kLinePairMaxText);
    require(line.attrText.size() <= zeq::kLinePairMaxText);
    require(line.indentedText.size() <= zeq::kLinePairMaxText + 71);
    require(line.indentedAttrText.size() <= zeq::kLinePairMaxText + 71);
    require(parser.cursorOffset() <= static_cast<std::size_t>(length));
    require(parser.lineCount() <= length);

    const int size_ = static_cast<int>(line.text.size());
    for (int pos = 0; pos <= size_ + 1; ++pos) {
      (void)line.isNoteWordAt(pos);
      (void)line.isItemOrNoteAt(pos);
    }
    for (int level = 0; level <= 12; ++level) (void)line.startsItemAt(zeq::columnStop(format, level));
    (void)line.startsItemAt(size_ + 5);
    for (int part : {-1, 1, 2, 3}) (void)line.isParagraphNumber(part, &lastNumber);
    (void)line.isParagraphNumber(-1, nullptr);
    (void)zeq::elementKindOf(static_cast<signed char>(line.control));
    for (char c : line.text) (void)tables.toOem(tables.toAnsi(c));
  }
  require(parser.endState() == zeq::ZEQParser::kExhausted);
  require(!parser.readLine());

  // Back to the second line: it reads the same again.
  if (parser.rewind()) {
    require(parser.readLine());
    const zeq::ZEQLine& again = parser.currentLine();
    require(again.control == remembered.control && again.text == remembered.text &&
            again.attrText == remembered.attrText && again.hasAttributes == remembered.hasAttributes);
  }
  return 0;
}
