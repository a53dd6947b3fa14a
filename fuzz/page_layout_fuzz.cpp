// Any bytes as a section printed by the stand-in editor, on any page width the program can
// poke: the layout makes at least one page, counts as many pages as it lays out, keeps
// every row on its page and every run inside the row, and prints no directive.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/section_editor/page_layout.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeq::section_editor;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SectionText text = SectionText::parse(bytes);
  // The first two bytes choose a poked width (hundredths of an inch), the next four the
  // margins: what the program sends comes from the project file.
  const int width = size >= 2 ? (data[0] << 8 | data[1]) % 2000 : 0;
  const std::string margins = size >= 6 ? std::to_string(data[2] * 2) + " " + std::to_string(data[3] * 2) + " " +
                                              std::to_string(data[4] * 2) + " " + std::to_string(data[5] * 2)
                                        : std::string();
  const PageFormat format = pageFormatOf(text, {}, margins, std::to_string(width));
  require(format.rowsPerPage() >= 1 && format.printableColumns() >= 1);
  require(format.xOf(format.lineColumns) <= format.paperWidth - format.marginRight + 1e-6);

  const std::vector<LaidOutPage> pages = layOutPages(text, format);
  require(!pages.empty());
  require(pageCountOf(text, format) == static_cast<int>(pages.size()));
  std::size_t headerRows = 0;
  while (headerRows < text.lines().size() && text.lines()[headerRows].header) ++headerRows;
  for (std::size_t n = 0; n < pages.size(); ++n) {
    require(pages[n].number == static_cast<int>(n) + 1);
    int last = -1;
    for (const PageRow& row : pages[n].rows) {
      require(row.row > last);
      last = row.row;
      // A page holds its rows, or its header and one row of text when the header is tall.
      require(row.row < format.rowsPerPage() + static_cast<int>(headerRows) * 4 + 1);
      for (const PageRun& run : row.runs) {
        require(run.column >= 0 && !run.text.empty());
        require(run.text.find_first_not_of(' ') != std::string::npos || run.underline || run.bold);
      }
      const std::string plain = row.plainText();
      require(plain.find('\0') == std::string::npos && plain.find('\n') == std::string::npos);
    }
  }

  // The page number field of any line, for any page.
  for (const TextLine& line : text.lines()) {
    std::string t = line.text, m = line.marks;
    setPageNumberField(t, m, static_cast<int>(size % 10000));
    require(m.size() >= t.size() || m.size() == line.marks.size());
  }
  return 0;
}
