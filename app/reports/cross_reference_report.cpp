/*
 * Finds which sections of a project cite which others and turns that into a text report. A first
 * pass compiles the selected sections and inverts their citations: sectionMap leads from a section
 * to what it cites, citedMap from a cited number to the sections citing it. The later passes read
 * these maps in sorted key order to write the parts of the report. The lists are owned by
 * references and cited, while the maps hold plain pointers into them, so the owners must live as
 * long as the maps.
 */
#include "app/reports/cross_reference_report.hpp"

#include <memory>
#include <set>
#include <string_view>

#include "app/reports/list_of_contents.hpp"
#include "app/workspace.hpp"
#include "model/cross_index_records.hpp"
#include "model/inline_elements.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/project_store.hpp"
#include "store/section_filter.hpp"
#include "store/system_preferences.hpp"
#include "store/shell_messages.hpp"
#include "store/workspace_calls.hpp"
#include "text/reference_compilation.hpp"

namespace zeq::ui {

namespace {

constexpr int kAnyState = 12;
constexpr std::uint8_t kAnyMark = 255;
constexpr std::size_t kNumberLength = 14;
constexpr std::string_view kCitingSeparator = ",  ";

// A number as the report writes it: ANSI, and a five-character number followed by three
// blanks so that it lines up with the six-digit ones written in pairs.
std::string reportNumber(std::string_view oem, bool pad) {
  std::string s = oemToAnsiTitle(oem, kNumberLength);
  if (pad && s.size() == 5) s += "   ";
  return s;
}

std::string joined(const KeyList& keys) {
  std::string out;
  for (const std::string& k : keys) {
    if (!out.empty()) out += kCitingSeparator;
    out += reportNumber(k, false);
  }
  return out;
}

bool cites(const CListRefIDElement& list, std::string_view number) {
  for (const RefIDElem* e : list)
    if (e->refID.view() == number) return true;
  return false;
}

}  // namespace

namespace {

// `text` split at its "\n"s onto `lines` in UTF-8. Run together, a last "\n" ends the
// last line rather than starting an empty one, and a CR before a LF is dropped.
void splitInto(files::Lines& lines, std::string_view text, bool runTogether) {
  // The text "a\nb\n" gives a, b and an empty line, but just a and b when run together. An empty
  // text gives one empty line, or none when run together.
  for (;;) {
    const std::size_t end = text.find('\n');
    if (runTogether && text.empty()) return;
    std::string_view line = text.substr(0, end);
    if (runTogether && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(codepage::cp1252ToUtf8(line));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

files::Lines reportDisplayLines(const std::vector<std::string>& entries, bool runTogether) {
  files::Lines lines;
  if (runTogether) {
    // Nothing is put between the entries, so an entry without a closing "\n" runs on into the
    // first line of the next.
    std::string all;
    for (const std::string& entry : entries) all += entry;
    splitInto(lines, all, true);
  } else {
    for (const std::string& entry : entries) splitInto(lines, entry, false);
  }
  return lines;
}

CrossReferenceResult buildProjectCrossReference(Workspace& workspace, int slot, const ReportShower& show) {
  CrossReferenceResult result;
  // An invalid slot gives an empty result without a notice.
  if (workspace.store().checkSlot(slot) != 0) return result;
  ZEQPIO& store = workspace.store();
  const ReportTexts texts(workspace.strings(), workspace.preferences().interfaceLanguage != 0 ? 1 : 0,
                          workspace.clock());

  // The editable sections, the list of contents passed over.
  SectionFilter filter;
  filter.clear();
  filter.add(texttype::kLinePair, kAnyState, kAnyMark, 0);
  std::vector<SectionHandle> selected;
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone();
       h = store.findNextSection(h, true, filter))
    if (!store.getSectionRecord(h)->isListOfContents()) selected.push_back(h);
  if (selected.empty()) {
    workspace.notices().information(xrefstring::kNothingToReport, {});
    return result;
  }

  CSuperReferenceIDList references;
  CSuperReferenceIDList standards;
  CSuperSectionNumberList cited;
  CMapStringToGlobalSectionNbrList citedMap;
  CMapStringToGlobalRefIDList sectionMap;
  CMapStringToMyString blocks;
  // Every selected section's own number, read or not: a section out for editing or with
  // an unreadable header is still in the project, and its citations are not missing.
  std::set<std::string, ByteOrder> ownNumbers;
  KeyList leftOut;
  int distinct = 0;

  for (SectionHandle h : selected) {
    const SectionDescription& d = store.getSectionRecord(h)->desc;
    // A citation counts as found if it equals the full number, the base number or, once the
    // section is compiled, the number noted in its reference list.
    ownNumbers.insert(section_number::formatNumber(d));
    ownNumbers.insert(section_number::formatBaseNumber(d));
    auto referenceList = std::make_unique<CListRefIDElement>();
    referenceList->ownsElements = true;
    auto standardList = std::make_unique<CListStdNoElement>();
    standardList->ownsElements = true;
    // add() takes the list over and hands back the pointer used from here on; the compilation gets
    // it together with the collection it now stands in.
    CListRefIDElement* refs = references.add(std::move(referenceList));
    CListStdNoElement* stds = standards.addStandards(std::move(standardList));
    std::string block;
    // A section that fails is only named as left out: it enters neither sectionMap nor blocks and
    // is not counted in compiled.
    if (compileSectionReferences(store, h, block, refs, &references, stds, &standards, texts) != 0) {
      insertSortedKey(leftOut, section_number::formatNumber(d));
      continue;
    }
    ++result.compiled;
    ownNumbers.insert(refs->sectionNumber.str());
    blocks.setAt(section_number::formatBaseNumber(d), block);
    sectionMap.setAt(refs->sectionNumber.view(), refs);
    for (const RefIDElem* e : *refs) {
      CListSectionNbrElement* record = nullptr;
      // The first citation of a number makes its record and gives it its title. If two sections
      // cite 02200, the second finds the record, so distinct stays at 1 and the record ends with
      // two citing sections.
      if (!citedMap.lookup(e->refID.view(), record)) {
        auto made = std::make_unique<CListSectionNbrElement>();
        made->sectionNumber = e->refID.view();
        made->sectionTitle = e->title.view();
        record = cited.add(std::move(made));
        citedMap.setAt(e->refID.view(), record);
        ++distinct;
      }
      // A section that cites one number several times is listed once.
      if (!record->contains(refs)) record->add(refs);
    }
  }
  // Sections that could not be read are named even when nothing else is to be said.
  if (distinct == 0 && leftOut.empty()) {
    workspace.notices().information(xrefstring::kNothingToReport, {});
    return result;
  }

  std::string missing;
  std::string all;
  KeyList citedKeys;
  citedMap.sortedKeys(citedKeys);
  for (const std::string& key : citedKeys) {
    CListSectionNbrElement* record = nullptr;
    citedMap.lookup(key, record);
    // 1 marks a number that is a section of the project, 0 one that is missing.
    record->reportFlag = ownNumbers.count(key) != 0 ? 1 : 0;
    KeyList citing;
    record->sortedKeys(citing);
    if (citing.empty()) continue;
    const std::string line = texts.format(xrefstring::kCitedBy, {reportNumber(key, true), joined(citing)});
    // Lines carry their "\n" in front; together with the one after a heading, this leaves a blank
    // line between the heading and its first line.
    all += "\n" + line;
    if (record->reportFlag == 0) missing += "\n" + line;
  }

  addReportHeading(xrefstring::kHeading, references, texts);
  // report names the list inside references, so the pushes here go into the same object that
  // addReportSeparator() is given.
  std::vector<std::string>& report = references.reportLines;
  if (!leftOut.empty()) report.push_back("\n" + texts.format(xrefstring::kLeftOut, {joined(leftOut)}));
  if (!missing.empty()) report.push_back("\n" + texts.format(xrefstring::kMissingHeading, {}) + "\n" + missing);

  std::string oneWay;
  KeyList sectionKeys;
  sectionMap.sortedKeys(sectionKeys);
  for (const std::string& x : sectionKeys) {
    CListRefIDElement* xs = nullptr;
    sectionMap.lookup(x, xs);
    KeyList citedByX;
    for (const RefIDElem* e : *xs) insertSortedKey(citedByX, e->refID.view());
    for (const std::string& y : citedByX) {
      CListRefIDElement* ys = nullptr;
      // With x 01010 citing y 02200, a line is written only if 02200 was compiled and does not
      // cite 01010 in turn. A number outside sectionMap has no list to check, and a section citing
      // itself finds x in its own list, so both are passed over.
      if (!sectionMap.lookup(y, ys) || cites(*ys, x)) continue;
      oneWay += "\n" + texts.format(xrefstring::kOneWay, {reportNumber(y, true), reportNumber(x, true)});
    }
  }
  if (!oneWay.empty()) report.push_back("\n" + texts.format(xrefstring::kOneWayHeading, {}) + "\n" + oneWay);
  if (!missing.empty() || !oneWay.empty()) addReportSeparator(references);

  KeyList blockKeys;
  blocks.sortedKeys(blockKeys);
  std::string allBlocks;
  for (const std::string& key : blockKeys) {
    std::string block;
    blocks.lookup(key, block);
    allBlocks += block;
  }
  report.push_back(std::move(allBlocks));
  if (!all.empty()) {
    report.push_back(texts.format(xrefstring::kAllHeading, {}) + "\n" + all);
    addReportSeparator(references);
  }
  report.push_back("\n" + texts.format(xrefstring::kCompiledCount, {std::to_string(result.compiled)}));

  // Copied, because report belongs to references, which ends with this call.
  result.entries = report;
  result.lines = reportDisplayLines(result.entries);
  if (show)
    show(result.lines, kCrossReferenceReportName);
  else
    showLinesInNotepad(result.lines, kCrossReferenceReportName);
  return result;
}

}  // namespace zeq::ui
