// Any bytes as a section's stored text for the three writers. The first byte picks the
// column format (bit 0), the language (bit 1) and the RTF options (bit 2 list numbering,
// bit 3 mirror margins, bits 4-6 the header's size, columns and face); the rest is the
// text (layout directives and their tables included). The HTML page must pass the tag-balance
// check and the RTF document the structural check. The editor-format rewrite must read
// back as the structure list it was written from, and rewriting a rewrite must change
// nothing.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/text/html_check.hpp"
#include "tests/text/rtf_check.hpp"
#include "tests/text/structure_check.hpp"
#include "text/editor_format_writer.hpp"
#include "text/html_writer.hpp"
#include "text/rtf_writer.hpp"
#include "text/structure_list.hpp"

namespace {

void require(bool condition, const std::string& what = {}) {
  if (condition) return;
  if (!what.empty()) std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\r\n";
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const int format = data[0] & 1;
  const bool french = (data[0] & 2) != 0;
  // The text in a block of its own size, so that a read past it is a finding.
  const std::vector<char> bytes(data + 1, data + size);
  static const char none = 0;
  const std::string_view text(bytes.empty() ? &none : bytes.data(), bytes.size());

  {
    zeq::DocExportMeta builder(format);
    builder.french = french;
    builder.setRange(text.data(), static_cast<int>(text.size()));
    if (builder.collectElements(0) == 1 && builder.elements) {
      const std::vector<std::string> page = zeq::htmlPageOf(*builder.elements, format, french, false);
      const std::string fault = zeq::test_support::checkHtmlBalance(joined(page));
      require(fault.empty(), "html: " + fault);
    }
  }

  zeq::WordExportOptions options;
  options.listNumbering = (data[0] & 4) != 0 ? 1 : 0;
  options.mirrorMargins = (data[0] & 8) != 0 ? 1 : 0;
  // The page header's font: a size, a wide layout, a face of its own.
  options.headerPointSize = (data[0] & 0x10) != 0 ? 14 : 0;
  options.headerColumns = (data[0] & 0x20) != 0 ? 96 : 0;
  if ((data[0] & 0x40) != 0) options.headerFace = "Lucida Console";
  std::vector<std::string> rtf;
  if (zeq::sectionTextToRtf(text, french, &options, rtf)) {
    const std::string fault = zeq::test_support::checkRtf(zeq::joinRtfLines(rtf));
    require(fault.empty(), "rtf: " + fault);
  }

  if (text.empty()) return 0;  // no section, nothing to rewrite
  const std::string once = zeq::rewriteSectionText(text, format, french);
  const auto given = zeq::test_support::structureOf(text, format, french);
  require(given == nullptr || !once.empty(), "rewrite: nothing written for a section that has a structure");
  if (!once.empty()) {
    const auto readBack = zeq::test_support::structureOf(once, format, french);
    require(given != nullptr && readBack != nullptr, "rewrite: the rewrite has no structure");
    const std::string fault = zeq::test_support::checkSameStructure(*given->elements, *readBack->elements);
    require(fault.empty(), "rewrite: " + fault);
    const std::string twice = zeq::rewriteSectionText(once, format, french);
    require(twice == once, "rewrite: a rewrite of a rewrite differs");
  }
  return 0;
}
