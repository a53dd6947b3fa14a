#include "model/major_elements.hpp"

#include <string>

#include "model/model_trace.hpp"
#include "model/print_sinks.hpp"
#include "model/tag_tree.hpp"

namespace zeq {

namespace {

// The number as the header holds it: at most 14 characters, longer ones cut with a note.
void setHeaderNumber(SGMLSectionHeader& header, std::string number) {
  if (number.size() > SGMLSectionHeader::kNumberLength) {
    traceLine(traceFormat("processSection - section number '%s' longer than %zu characters; cut", number.c_str(),
                          SGMLSectionHeader::kNumberLength));
    number.resize(SGMLSectionHeader::kNumberLength);
  }
  header.number = std::move(number);
}

std::string headerTitle(const Text& title) {
  std::string text = title.getString();
  if (text.size() > SGMLSectionHeader::kTitleLength) {
    traceLine(traceFormat("processSection - section title longer than %zu characters; cut",
                          SGMLSectionHeader::kTitleLength));
    text.resize(SGMLSectionHeader::kTitleLength);
  }
  return text;
}

}  // namespace

int processSection(TagSource& source, int tagId, int /*sectionCount*/, bool /*dump*/, SGMLSectionHeader& header,
                   int language, PrintCallback& sink, ExportEventSink* events) {
  Sect section(source, tagId);
  const int level = tagId >= 26 && tagId <= 28 ? tagId - 24 : 1;
  const std::string indent(static_cast<std::size_t>(4 * (level - 1)), ' ');

  header.englishTitle.clear();
  header.frenchTitle.clear();
  header.id.clear();
  // A section without number text must not keep the number of the one before.
  header.number.clear();

  const std::string& id = section.idString();
  std::string line;
  if (const Text* numberText = section.getNumber()) {
    std::string number = numberText->getString();
    while (number.size() > 5 && number.back() == ' ') number.pop_back();
    std::size_t lead = 0;
    while (number.size() - lead > 5 && number[lead] == ' ') ++lead;
    number.erase(0, lead);
    setHeaderNumber(header, std::move(number));
    header.id = id.substr(0, SGMLSectionHeader::kIdLength);
    if (const Text* english = section.getEnglishTitle()) {
      header.englishTitle = headerTitle(*english);
      const Text* french = section.getFrenchTitle();
      if (french != nullptr) header.frenchTitle = headerTitle(*french);
      const std::string& shown = language == 1 ? (french != nullptr ? french->getString() : std::string())
                                               : english->getString();
      line = traceFormat("Process section '%s', number %s, '%s'...", id.c_str(), header.number.c_str(),
                         shown.c_str());
    } else {
      line = traceFormat("Process section '%s', number %s...", id.c_str(), header.number.c_str());
    }
  } else {
    line = traceFormat("Process section '%s'...", id.c_str());
    if (!id.empty() && id.front() == 'S') setHeaderNumber(header, id.substr(1));
  }
  traceLine(indent + line);

  if (events != nullptr && sink(sink_letter::kExport, {}, 0, 0, 0) != 0) section.walkOwnEvents(*events, 0);
  return 0;
}

}  // namespace zeq
