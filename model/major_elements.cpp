/*
 * Turns the major elements of a parse into trees, and these into header fields, progress lines,
 * dumps and output. Building an element's object reads it from the source, so that comes first and
 * the rest works on the finished tree. processSection and processMini fill the caller's header,
 * with number and titles cut to the lengths it allows. processSectionContent keeps a fixed order:
 * citations and statistics go to the parser, then come the dump, the date and last the one output
 * the print callback asks for. The callback is asked with empty text and zeros, and a non-zero
 * answer means yes.
 */
#include "model/major_elements.hpp"

#include <cstdio>
#include <string>

#include "model/front_matter.hpp"
#include "model/line_layout.hpp"
#include "model/model_trace.hpp"
#include "model/print_sinks.hpp"
#include "model/section_content.hpp"
#include "model/sgml_parser.hpp"
#include "model/tag_names.hpp"
#include "model/tag_tree.hpp"
#include "platform/trace/dump_files.hpp"

namespace zeq {

namespace {

// Declared ahead because processSection dumps its section before the definition further down.
void dumpTree(Tag& tree, LineFormatter& formatter, std::string_view name, bool append);

// The number as the header holds it: at most 14 characters, longer ones cut with a note.
void setHeaderNumber(SGMLSectionHeader& header, std::string number) {
  if (number.size() > SGMLSectionHeader::kNumberLength) {
    traceLine(traceFormat("processSection - section number '%s' longer than %zu characters; cut", number.c_str(),
                          SGMLSectionHeader::kNumberLength));
    number.resize(SGMLSectionHeader::kNumberLength);
  }
  header.number = std::move(number);
}

// Cuts a copy only. The title's own text stays whole, which is why the progress line of
// processSection can still show it uncut.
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

int processSection(TagSource& source, int tagId, int sectionCount, bool dump, SGMLSectionHeader& header, int language,
                   PrintCallback& sink, ExportEventSink* events) {
  Sect section(source, tagId);
  // Ids 26, 27 and 28 are levels 2, 3 and 4 and any other id is level 1, so the progress line of
  // id 27 is indented by 4 * (3 - 1) = 8 blanks.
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
    // Outer blanks go only while more than 5 characters remain: "  03300 " becomes "03300", but
    // the five characters "033  " keep their blanks.
    std::string number = numberText->getString();
    while (number.size() > 5 && number.back() == ' ') number.pop_back();
    std::size_t lead = 0;
    while (number.size() - lead > 5 && number[lead] == ' ') ++lead;
    number.erase(0, lead);
    setHeaderNumber(header, std::move(number));
    // The header gets an id only together with number text; otherwise it stays empty as cleared
    // above.
    header.id = id.substr(0, SGMLSectionHeader::kIdLength);
    if (const Text* english = section.getEnglishTitle()) {
      header.englishTitle = headerTitle(*english);
      const Text* french = section.getFrenchTitle();
      if (french != nullptr) header.frenchTitle = headerTitle(*french);
      // In French a section without a French title is traced with empty quotes. The conditional
      // yields a temporary string, which the reference keeps alive until the line is formatted.
      const std::string& shown =
          language == 1 ? (french != nullptr ? french->getString() : std::string()) : english->getString();
      line = traceFormat("Process section '%s', number %s, '%s'...", id.c_str(), header.number.c_str(), shown.c_str());
    } else {
      line = traceFormat("Process section '%s', number %s...", id.c_str(), header.number.c_str());
    }
  } else {
    line = traceFormat("Process section '%s'...", id.c_str());
    // Without number text the number is taken from an id that starts with 'S': "S03300" gives
    // "03300". With any other id it stays empty.
    if (!id.empty() && id.front() == 'S') setHeaderNumber(header, id.substr(1));
  }
  traceLine(indent + line);
  // The first section starts the dump file anew, later ones are appended to it.
  if (dump) dumpTree(section, source.formatter(), "PSECT.TRC", sectionCount > 1);

  if (events != nullptr && sink(sink_letter::kExport, {}, 0, 0, 0) != 0) section.walkOwnEvents(*events, 0);
  return 0;
}

// --- the other processors ---

namespace {

// The element's hierarchy dump into a file of the dump folder; nothing while it is closed.
void dumpTree(Tag& tree, LineFormatter& formatter, std::string_view name, bool append) {
  std::FILE* file = trace::openDumpFile(name, append);
  if (file == nullptr) return;
  SinkOutput output;
  // A view need not end in a terminator, so its length is passed on.
  output.setDumpWriter([file](std::string_view line) { std::fwrite(line.data(), 1, line.size(), file); });
  PrintHier hier(output);
  tree.printHier(formatter, hier, 0);
  std::fclose(file);
}

std::string withoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

}  // namespace

int processFrontMatter(TagSource& source, int tagId) {
  // The tree is freed on return, so the dump below is the only use made of it.
  const std::unique_ptr<TagTop> root = readFrontMatter(source, tagId);
  const bool front = tagId == 3;
  traceLine(front ? "Processing pfront..." : "Processing pback...");
  dumpTree(*root, source.formatter(), front ? "PFRONT.TRC" : "PBACK.TRC", false);
  return 0;
}

int processDivision(TagSource& source, int divisionCount, bool dump) {
  Div division(source, 4);
  const std::string& id = division.idString();
  const Text* number = division.getNumber();
  const Text* title = division.getEnglishTitle();
  if (number != nullptr && title != nullptr) {
    traceLine(traceFormat("Process division '%s', number '%s', '%s'...", id.c_str(), number->getString().c_str(),
                          title->getString().c_str()));
  } else if (number != nullptr) {
    traceLine(traceFormat("Process division '%s', number '%s'...", id.c_str(), number->getString().c_str()));
  } else {
    traceLine(traceFormat("Process division '%s'...", id.c_str()));
  }
  if (dump) dumpTree(division, source.formatter(), "Trace/PDIV.TRC", divisionCount > 1);
  return 0;
}

int processMini(TagSource& source, bool miniSpec, int tagId, int count, SGMLSectionHeader& header, int language) {
  if (!miniSpec) {
    // Building the object reads the element; the header keeps what it held.
    MMast master(source, tagId);
    return 0;
  }
  MSpec spec(source, tagId);
  // Only the titles need clearing here, since both branches below set the number.
  header.englishTitle.clear();
  header.frenchTitle.clear();
  const std::string& id = spec.idString();
  std::string line;
  if (const Text* number = spec.getNumber()) {
    setHeaderNumber(header, number->getString());
    const Text* english = spec.getEnglishTitle();
    const Text* french = spec.getFrenchTitle();
    if (english != nullptr) header.englishTitle = headerTitle(*english);
    if (french != nullptr) header.frenchTitle = headerTitle(*french);
    if (english != nullptr) {
      // Taken from the header, so this line shows the title as cut, and an empty one when French
      // is asked for and missing.
      const std::string shown = language == 1 ? header.frenchTitle : header.englishTitle;
      line = traceFormat("Process minispec '%s', number %s, '%s'...", id.c_str(), header.number.c_str(), shown.c_str());
    } else {
      line = traceFormat("Process minispec '%s', number %s...", id.c_str(), header.number.c_str());
    }
  } else {
    // The last 5 characters of the id stand in for the number: "MS03300" gives "03300", and an id
    // of up to 5 characters is taken whole.
    setHeaderNumber(header, id.size() > 5 ? id.substr(id.size() - 5) : id);
    line = traceFormat("Process minispec '%s'...", id.c_str());
  }
  traceLine(line);
  dumpTree(spec, source.formatter(), "PMINI.TRC", count > 1);
  return 0;
}

int processSectionContent(SGMLParser& parser, const SectionContentJob& job, std::string& date, PrintCallback& sink,
                          ExportEventSink* events) {
  const std::string number = withoutBlanks(job.number);
  SectCon content(parser, tag_id::kSectcon, job.lastMajorId, job.language);
  const Text* approval = content.approvalDateText();

  // Merging comes before any look at the selection, so the citations of a section that is not
  // printed reach the summaries too.
  content.standardsMap().mergeIntoSummary(parser.standardsSummary());
  if (job.standardKeys != nullptr) content.standardsMap().sortedKeys(*job.standardKeys);
  content.referenceMap(0)->mergeIntoSummary(parser.englishReferences());
  content.referenceMap(1)->mergeIntoSummary(parser.frenchReferences());
  // Unlike the summaries, the statistics are replaced, not added to.
  parser.statistics() = content.statistics();

  LineFormatter& formatter = parser.formatter();
  // Used for file names only; the outputs themselves get `number`.
  const std::string safeNumber = trace::dumpNamePart(number);
  if (job.dump)
    dumpTree(content, formatter, std::string("Trace/") + (job.afterMiniSpec ? "M" : "X") + safeNumber + ".TRC", false);

  // The header date: the approval's quarter-end in approval mode, else the date itself
  // (at most 10 characters); empty without an approval date.
  date.clear();
  // Stays 0 without an approval date or outside approval mode, and a dumping run then prints
  // nothing.
  int current = 0;
  if (approval != nullptr) {
    if (job.approvalFlag != 0) {
      current = SGMLParser::approvalText(date, approval->getString(), content.getLevel());
    } else {
      date = approval->getString().substr(0, SGMLSectionHeader::kDateLength);
    }
  }
  // A dumping run prints only the sections approved in the current quarter.
  const bool printed = job.selected && (!job.dump || (job.approvalFlag != 0 && current == 1));

  // Must follow the merges above, because the copies are taken from the parser's summaries, and
  // precede the return below, so that unprinted sections are collected as well.
  if (job.holder != nullptr && sink(sink_letter::kExport, {}, 0, 0, 0) != 0) {
    if (job.holder->english != nullptr) job.holder->english->copyFrom(parser.englishReferences());
    if (job.holder->french != nullptr) job.holder->french->copyFrom(parser.frenchReferences());
  }
  if (!printed) return 0;

  SinkOutput& output = parser.sinkOutput();
  // The first question answered with yes decides the output and ends the call; the plain formatted
  // lines at the end are for a callback that says no to all four.
  if (sink(sink_letter::kTrFile, {}, 0, 0, 0) != 0) {
    const bool french = job.language == 1;
    // Number "03300" gives "OutputE/ES03300.ENG" in English and "OutputF/FD03300.FRN" in French;
    // after a mini-spec the letter before the number is 'M' in both.
    std::string name = french ? "OutputF/F" : "OutputE/E";
    name += job.afterMiniSpec ? "M" : (french ? "D" : "S");
    name += safeNumber + (french ? ".FRN" : ".ENG");
    output.takeOutputFile(trace::openDumpFile(name, false));
    content.formatSection(job.language, number, job.title, date, job.approvalFlag != 0, formatter, sink);
    (void)output.closeOutputFile();
    return 0;
  }
  if (sink(sink_letter::kWordDump, {}, 0, 0, 0) != 0) {
    WordApiLineSink word(output);
    openWordDump(word);
    content.exportSection(job.language, number, job.title, date, &word, nullptr);
    closeWordDump(word);
    return 0;
  }
  if (sink(sink_letter::kExport, {}, 0, 0, 0) != 0) {
    // Without an event sink the export prints nothing, and the call still returns 0.
    if (events != nullptr) content.emitEvents(number, 0, date, *events);
    return 0;
  }
  if (sink(sink_letter::kSearch, {}, 0, 0, 0) != 0) {
    SearchLineSink search(output);
    content.exportSection(job.language, number, job.title, date, &search, nullptr);
    return 0;
  }
  content.formatSection(job.language, number, job.title, date, job.approvalFlag != 0, formatter, sink);
  return 0;
}

}  // namespace zeq
