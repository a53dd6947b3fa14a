// Any bytes as an imported document: the magic tests that type it, the compound-file
// directory reader that looks for the summary stream, and the plain-text extractor in
// its RTF, text and OEM-text forms. Nothing may crash, loop or read outside the bytes,
// and the extracted text keeps its promises.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "text/compound_file.hpp"
#include "text/doc_types.hpp"
#include "text/rtf_text_extractor.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void checkText(const zeq::ImportText& t, bool rtf) {
  require(t.byteCount == static_cast<int>(t.text.size()));
  int ends = 0;
  std::size_t lastEnd = 0;
  for (std::size_t i = 0; i < t.text.size(); ++i) {
    const auto c = static_cast<unsigned char>(t.text[i]);
    require(c != 0);
    if (c == '\r') {
      require(i + 1 < t.text.size() && t.text[i + 1] == '\n');
      ++ends;
      lastEnd = i + 2;
    } else if (c == '\n') {
      require(i > 0 && t.text[i - 1] == '\r');
    } else if (rtf) {
      require(c == '\t' || c >= 0x20);
    }
  }
  require(t.lineCount == ends + (lastEnd < t.text.size() ? 1 : 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes in a block of their own size: a read past it is a finding.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::span<const std::uint8_t> all(bytes.data(), bytes.size());

  if (!bytes.empty()) {
    const zeq::DocMagic magic = zeq::classifyMagic(all.first(std::min(all.size(), zeq::kDocMagicBytes)));
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 5));
    if (head == "{\\rtf") require(magic == zeq::DocMagic::Rtf);
  }

  const int summary = zeq::hasSummaryInfoStream(all);
  require(summary >= zeq::compound_file::kBadDirectory && summary <= zeq::compound_file::kHasStream);
  require(summary != zeq::compound_file::kCannotRead);

  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  checkText(zeq::extractImportText(text, 4), true);
  checkText(zeq::extractImportText(text, zeq::kImportTextType), false);
  checkText(zeq::extractImportText(text, zeq::kImportOemTextType), false);
  return 0;
}
