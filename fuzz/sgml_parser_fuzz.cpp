// Any bytes as a structured section in memory, the two ways the program reads one: the
// header-only parse the header utilities run, then the full parse into line-pair text
// that the store runs when it loads a section. Buffer input reads no file entity, so
// nothing here touches the file system. Nothing may crash, hang or break the header's
// field lengths.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/sgml_parser.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void requireBoundedHeader(const zeq::SGMLSectionHeader& h) {
  require(h.englishTitle.size() <= zeq::SGMLSectionHeader::kTitleLength);
  require(h.frenchTitle.size() <= zeq::SGMLSectionHeader::kTitleLength);
  require(h.number.size() <= zeq::SGMLSectionHeader::kNumberLength);
  require(h.id.size() <= zeq::SGMLSectionHeader::kIdLength);
  require(h.date.size() <= zeq::SGMLSectionHeader::kDateLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  zeq::SGMLParser parser;

  parser.OpenBuffer(input);
  require(parser.ParseBufferHeader() == 0);
  requireBoundedHeader(parser.header());

  parser.OpenBuffer(input);
  std::string out;
  std::size_t length = 0;
  zeq::ParseSelection selection;
  require(parser.ParseAndCopyText(0, 0, 0, &out, &length, size, selection) == 0);
  require(length == out.size());
  require(size != 0 || out.empty());
  requireBoundedHeader(parser.header());
  require(parser.sinkOutput().buffer() == nullptr);
  return 0;
}
