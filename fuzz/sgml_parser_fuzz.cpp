// Any bytes as a structured section in memory, the ways the program reads one: the
// header-only parse the header utilities run, the full parse into line-pair text that the
// store runs when it loads a section (every processor, tables and lists included), in
// both languages and under a privacy selection, the same parse streamed an element at a
// time as the commands run it, and the search parse. A buffer of no file reads no file
// entity, so nothing here touches the file system. Nothing may crash, hang, break the
// header's field lengths or leave statistics and summaries that do not add up.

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

void requireConsistentResults(zeq::SGMLParser& parser) {
  using SS = zeq::SectionStatistics;
  const SS& st = parser.statistics();
  std::int64_t standards = 0;
  std::int64_t sections = 0;
  for (const auto& row : st.blocks[SS::kTotal]) {
    standards += row[SS::kStandardRefs];
    sections += row[SS::kSectionRefs];
  }
  require(standards == st.standardRefTotal && sections == st.sectionRefTotal);
  for (zeq::SRSummary* summary :
       {&parser.standardsSummary(), &parser.englishReferences(), &parser.frenchReferences()}) {
    std::int64_t general = 0;
    std::int64_t uses = 0;
    for (const auto& item : summary->items) {
      require(item != nullptr && item->count >= 1);
      general += item->inPart1 != 0 ? 1 : 0;
      uses += item->count;
      // Citations copied out of the tree never point back into it.
      for (const zeq::SRItemInstance* occurrence : item->occurrences) {
        if (const auto* r = dynamic_cast<const zeq::RefIDItemInstance*>(occurrence))
          require(r->textNode == nullptr && r->referenceElement == nullptr);
      }
    }
    require(general == summary->generalCount && uses - general == summary->otherUses);
  }
}

class Collector final : public zeq::ParseTextSink {
 public:
  std::string text;
  int write(std::string_view bytes) override {
    require(!bytes.empty());
    text.append(bytes);
    return 0;
  }
};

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
  requireConsistentResults(parser);

  // French, public elements only.
  zeq::ParseSelection publicOnly;
  publicOnly.selection() = 2;
  require(parser.ParseAndCopyText(1, 0, 0, &out, &length, size, publicOnly) == 0);
  require(length == out.size());
  require(publicOnly.skippedParagraphs() >= 0 && publicOnly.skippedInlineElements() >= 0);
  requireConsistentResults(parser);

  // The streaming parse of the same bytes, read in place and handed on an element at a
  // time: the same text, and the buffer left as it was.
  const std::string before(input);
  Collector collector;
  zeq::ParseSelection streamed;
  streamed.selection() = 2;
  require(parser.ParseAndWriteText(1, 0, &collector, streamed) == 0);
  require(collector.text == out);
  require(streamed.words == publicOnly.words);
  require(input == before);
  require(parser.sinkOutput().buffer() == nullptr);

  zeq::ParseSelection none;
  require(parser.ParseAndSearchForText(0, 1, none) == 0);
  require(parser.sinkOutput().buffer() == nullptr);
  return 0;
}
