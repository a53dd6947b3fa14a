/*
 * Carries one section through a single pass in which each step feeds the next. The header gives
 * the old number and title, the cross-walk table gives the matching row, and the compile object
 * fills the section's record with the cited numbers. A loop of further seeks puts new numbers and
 * titles on those citations, the update object applies them to the built list, and the list is
 * written back, joined and checked in before the report is composed. The table stays open across
 * all seeks and is closed on the way out.
 */
#include "text/renumbering.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_titles_set.hpp"
#include "platform/codepage/codepage.hpp"
#include "text/reference_update.hpp"
#include "text/section_rewrite.hpp"

namespace zeq {

namespace {

// Item indices as headerItemSpan takes them; header.data.item is asked for the same two items as 3
// (title) and 4 (number), so these constants do not fit there.
constexpr int kTitleItem = 2;
constexpr int kNumberItem = 3;
constexpr std::size_t kMaxTitle = 140;
constexpr std::size_t kMaxNumber = 14;
constexpr std::size_t kOldNumberLength = 5;

constexpr int kReportHeading = 186;
constexpr int kRenumberedHeading = 180;
constexpr int kCitedLine = 181;
constexpr int kUnmatchedHeading = 182;
constexpr int kSectionHeading = 183;
constexpr int kSectionLine = 184;

constexpr const char* kAutoSaveFailed = "PRJFuncs: Error auto-saving Renumbered Section Titles, ";

bool isBlank(char c) { return c == ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The size test comes first because std::equal is given no end for `b`. The casts keep bytes above
// 0x7F from reaching std::tolower as negative values, which is undefined.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The old number in the header's number item: past a leading "Section" and blanks, word
// by word until a word starts like a number (a digit, or a letter A-G or Z followed by a
// digit) or fewer than five characters remain; its first five characters.
std::string oldNumberOf(std::string_view item) {
  // For "Section No. 01330" i starts at 7, moves to "No." at 8, which is no number, and then to
  // 12, giving "01330".
  std::size_t i = 0;
  if (item.size() >= 7 && equalsIgnoringCase(item.substr(0, 7), "Section")) i = 7;
  while (i < item.size() && isBlank(item[i])) ++i;
  auto startsNumber = [&](std::size_t at) {
    const char c = item[at];
    if (isDigit(c)) return true;
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ((u >= 'A' && u <= 'G') || u == 'Z') && at + 1 < item.size() && isDigit(item[at + 1]);
  };
  // i never goes beyond item.size(), so the unsigned difference cannot wrap and substr below
  // cannot throw. A short rest is returned as it stands: "Section 013" gives "013", and an empty
  // item gives an empty string.
  while (item.size() - i >= kOldNumberLength && !startsNumber(i)) {
    while (i < item.size() && !isBlank(item[i])) ++i;
    while (i < item.size() && isBlank(item[i])) ++i;
  }
  return std::string(item.substr(i, kOldNumberLength));
}

// Maps byte for byte, so the length stays the same. Titles are compared and recorded in ANSI;
// ansiToOemText turns a replacing title back before it goes into the header.
std::string oemToAnsi(std::string_view oem) {
  static const ANSI_OEM_Cnvrt convert;
  std::string out(oem);
  for (char& c : out) c = convert.toAnsi(c);
  return out;
}

// One row of the cross-walk as the run uses it.
struct TitleRow {
  std::string oldNumber;
  std::string newNumber;
  std::string oldTitle;
  std::string newTitle;
  int flag = 0;
};

bool seekRow(CDAOSectionTitlesSet& set, bool french, std::string_view key, TitleRow& row) {
  return seekSectionTitleByOldNumber(set, french ? 1 : 0, kSectionTitlesIndex, key, row.oldNumber, row.newNumber,
                                     row.oldTitle, row.newTitle, row.flag) == 1;
}

// The pair of title-change lines for a number whose title the table changes.
std::string titleChangeLines(const ReportTexts& texts, bool projectMode, const std::string& number,
                             const std::string& newNumber, const std::string& oldTitle, const std::string& newTitle) {
  const std::string prefix = projectMode ? "\t\t\t" : "\t\t";
  const std::string spaced = newNumber.empty() ? std::string("unknown") : formatSpacedNumber(newNumber);
  return "\n" + prefix + texts.format(kSectionLine, {"", number, spaced, "(WAS) " + oldTitle}) + "\n" + prefix +
         texts.format(kSectionLine, {"", std::string(10, ' '), std::string(8, ' '), "(NOW) " + newTitle});
}

void tell(ZEQPIO& store, const std::string& text) { store.services().notices->warning(text, {}, NoticeIcon::Warning); }

}  // namespace

std::string formatSpacedNumber(std::string_view text) {
  std::string out;
  for (std::size_t piece = 0; piece < 3; ++piece) {
    if (piece > 0) out += ' ';
    // The bound is tested because substr throws when its start lies beyond the end: "01" would be
    // asked for position 4.
    const std::string_view part = piece * 2 < text.size() ? text.substr(piece * 2, 2) : std::string_view();
    // "01330" has the pieces "01", "33" and "0" and gives "01 33  0"; the result is eight
    // characters long for any input.
    out.append(2 - part.size(), ' ');  // "%2.2s" pads on the left
    out += part;
  }
  return out;
}

void writeRenumberReport(std::string& out, const KeyList& sortedKeys, const CListRefIDElement& section,
                         const CSuperReferenceIDList* project, const CMapStringToReferenceID& references,
                         const std::string& unmatchedReferences, const std::string& /*titleChanges*/,
                         const ReportTexts& texts) {
  const bool projectMode = project != nullptr;
  const std::string oldNumber = section.sectionNumber.str();
  out = projectMode ? "\n" + texts.format(kSectionHeading, {oldNumber}) : texts.format(kSectionHeading, {""});

  const std::string spaced =
      section.newSectionNumber.empty() ? std::string("unknown") : formatSpacedNumber(section.newSectionNumber.view());
  // The run stores the header's own title in both fields when it keeps it, so a difference means
  // the title was replaced from the table.
  const std::string title = section.newSectionTitle.str() != section.sectionTitle.str()
                                ? "(auto) " + section.newSectionTitle.str()
                                : section.sectionTitle.str();
  if (projectMode) out += "\n\t\t\t";
  out += texts.format(kSectionLine, {"", oldNumber, spaced, title});

  std::vector<const RefIDElem*> renumbered;
  std::vector<const RefIDElem*> unmatched;
  for (const std::string& key : sortedKeys) {
    RefIDElem* r = nullptr;
    if (!references.lookup(key, r) || r == nullptr) continue;
    (r->newRefID.empty() ? unmatched : renumbered).push_back(r);
  }
  if (!renumbered.empty()) {
    out += "\n\n" + texts.format(kRenumberedHeading, {});
    for (const RefIDElem* r : renumbered) {
      std::string cited;
      // The run clears newTitle where the table changes no title, so an empty one means the old
      // title still holds. Otherwise titleFound picks the label, and only the label for a title
      // not found depends on the language.
      if (r->newTitle.empty())
        cited = r->title.str();
      else if (r->titleFound)
        cited = "(auto) " + r->newTitle.str();
      else if (texts.language() != 0)
        cited = "(MANUEL) " + r->newTitle.str();
      else
        cited = "(USER) " + r->newTitle.str();
      out += "\n" + texts.format(kCitedLine, {std::to_string(r->count), r->refID.str(),
                                              formatSpacedNumber(r->newRefID.view()), cited});
    }
  }
  // Citations the table does not know are listed whether or not any other was renumbered:
  // they are the ones left to change by hand.
  if (!unmatchedReferences.empty() && !unmatched.empty()) {
    out += "\n\n" + texts.format(kUnmatchedHeading, {});
    for (const RefIDElem* r : unmatched)
      out += "\n" + texts.format(kCitedLine, {std::to_string(r->count), r->refID.str(), "unknown ", r->title.str()});
  }
}

int renumberProjectSections(ZEQPIO& store, SectionHandle h, CSuperReferenceIDList* project,
                            const RenumberSettings& settings) {
  const ReportTexts& texts = settings.texts;
  const bool projectMode = project != nullptr;
  if (int rc = store.loadSectionText(h, 0, 1, 0, 0, nullptr, 0); rc != 0) return rc;
  const std::string* loaded = rewrite::loadedText(store, h);
  HDRUtils header;
  if (loaded == nullptr || !rewrite::readSectionHeader(store, h, *loaded, header)) {
    store.releaseSectionText(h);
    return renumber_rc::kHeaderProblem;
  }
  // buildList and writeBack below both work on this copy, so they do not depend on the text the
  // store holds.
  const std::string text = *loaded;
  const RangeSpec numberSpan = rewrite::headerItemSpan(store, h, header, kNumberItem);
  RangeSpec titleSpan = rewrite::headerItemSpan(store, h, header, kTitleItem);
  const std::string oldNumber = oldNumberOf(header.data.item(4));
  const std::string headerTitle = oemToAnsi(header.data.item(3)).substr(0, kMaxTitle);
  const bool french = rewrite::isFrenchSection(store, h);

  std::string reason;
  std::unique_ptr<CDAOSectionTitlesSet> table = openSectionTitlesSet(settings.sectionTitlesPath, &reason);
  // Every seek makes the index current; a table without it could answer none of them.
  if (table && !table->setCurrentIndex(kSectionTitlesIndex)) {
    reason = "the table [" + std::string(kSectionTitlesTable) + "] of " + table->databasePath() +
             " has no index named \"" + std::string(kSectionTitlesIndex) + "\"";
    closeSectionTitlesSet(std::move(table));
  }
  // Serves two cases, a table that did not open and one just closed for its missing index; the
  // second relies on `table` being empty after the move. `reason` tells which it was.
  if (!table) {
    store.releaseSectionText(h);
    tell(store, "renumberProjectSections: the section-titles table cannot be read: " + codepage::hostToUtf8(reason) +
                    ", rc=" + std::to_string(renumber_rc::kTableUnavailable) + ".");
    return renumber_rc::kTableUnavailable;
  }
  // From here on every way out closes the table.
  auto finish = [&](int code) {
    closeSectionTitlesSet(std::move(table));
    return code;
  };
  // For exits up to the check-in. Once checkInRewritten has been called, the exits use finish
  // alone and do not release the text here.
  auto failBeforeCheckIn = [&](int code) {
    store.releaseSectionText(h);
    return finish(code);
  };

  TitleRow row;
  if (!seekRow(*table, french, oldNumber, row)) {
    // These two numbers need no row: the digit is repeated once more, "99999" becoming "999999".
    // Equal titles and flag 0 then lead to no title change, so the header keeps its title. A row
    // in the table takes precedence.
    if (oldNumber == "00000" || oldNumber == "99999") {
      row.newNumber = oldNumber == "00000" ? "000000" : "999999";
      row.oldTitle = headerTitle;
      row.newTitle = headerTitle;
      row.flag = 0;
    } else {
      store.services().notices->warning("Section number " + codepage::cp437ToUtf8(oldNumber) + " not found.", {},
                                        NoticeIcon::Information);
      return failBeforeCheckIn(renumber_rc::kNumberNotInTable);
    }
  }

  std::string titleChanges;
  // A flag set in the table marks a change by itself and adds no change lines; with flag 0 the
  // titles are compared, and a difference sets the flag and adds them.
  bool titleChanged = row.flag != 0;
  if (row.flag == 0 && row.oldTitle != row.newTitle) {
    titleChanged = true;
    row.flag = 1;
    titleChanges += titleChangeLines(texts, projectMode, oldNumber, row.newNumber, row.oldTitle, row.newTitle);
  }
  // A header that already has the new title in other letter case keeps its own spelling:
  // "SUBMITTALS" is not replaced by "Submittals".
  if (row.flag != 0 && equalsIgnoringCase(row.newTitle, headerTitle)) titleChanged = false;
  const bool replaceTitle = titleChanged && row.newTitle != headerTitle;
  if (!replaceTitle) clearRangeSpec(titleSpan);

  rewrite::BuiltList built = rewrite::buildList(text, french);
  if (built.list() == nullptr) return failBeforeCheckIn(renumber_rc::kHeaderProblem);

  // The per-section record: owned by the project list in project mode, by this run else.
  std::unique_ptr<CListRefIDElement> ownRecord = std::make_unique<CListRefIDElement>();
  // Later steps go through `record`, because ownRecord is emptied when the project list takes the
  // object; add returns the pointer to go on with.
  CListRefIDElement* record = ownRecord.get();
  if (projectMode) record->initReferenceRecord();
  record->sectionNumber = oldNumber;
  record->sectionTitle = headerTitle;
  record->newSectionNumber = row.newNumber;
  record->newSectionTitle = replaceTitle ? row.newTitle : headerTitle;
  if (projectMode) {
    record = project->add(std::move(ownRecord));
  }

  // The cited records live until the report is written and go with the compile object,
  // which leaves the kept record listing none of them.
  CompileMetaDataReferences compiled(built.list(), record, nullptr);
  // Locals are destroyed in reverse order, so `compiled` goes before `built` and ownRecord, whose
  // list and record it was given.
  compiled.ownsReferences = 1;
  compiled.runWithList(0, 1);

  // The report only tests this for being empty; the numbers it lists come from the records
  // themselves.
  std::string unmatchedReferences;
  for (RefIDElem* r : record->elements()) {
    TitleRow cited;
    if (!seekRow(*table, french, r->refID.view(), cited)) {
      if (!unmatchedReferences.empty()) unmatchedReferences += ", ";
      unmatchedReferences += r->refID.str();
      continue;
    }
    r->newRefID = std::string_view(cited.newNumber).substr(0, kMaxNumber);
    r->title = std::string_view(cited.oldTitle).substr(0, kMaxTitle);
    r->newTitle = std::string_view(cited.newTitle).substr(0, kMaxTitle);
    // The titles are compared as cut, so a difference beyond the first 140 bytes does not count as
    // a change.
    if (cited.flag == 0 && r->title.str() != r->newTitle.str()) {
      cited.flag = 1;
      titleChanges +=
          titleChangeLines(texts, projectMode, r->refID.str(), r->newRefID.str(), r->title.str(), r->newTitle.str());
    }
    // An empty newTitle is the sign for an unchanged title that writeRenumberReport reads; a
    // nonzero flag, from the table or set above, keeps it.
    if (cited.flag == 0) r->newTitle.clear();
  }

  // Has to follow the loop, which puts the new numbers and titles on the record, and to precede
  // writeBack, which takes the same list.
  UpdateMetaDataReferences update(built.list(), record, compiled.referenceMap.get());
  update.run();

  EditRewriteSpecs specs;
  specs.numberSpec = numberSpan;
  specs.numberSpec.text = formatSpacedNumber(row.newNumber);
  specs.headerSpec = titleSpan;
  if (replaceTitle) specs.headerSpec.text = ansiToOemText(std::string_view(row.newTitle).substr(0, kMaxTitle));
  const rewrite::WrittenSection written = rewrite::writeBack(*built.list(), text, french, specs);
  if (!written.built) return failBeforeCheckIn(renumber_rc::kHeaderProblem);
  // A header that kept its old number must not be reported as renumbered.
  if (written.sectionNumber != MetaData::SectionNumberResult::Replaced) {
    tell(store, "renumberProjectSections: the section number " + codepage::cp437ToUtf8(oldNumber) +
                    " in the header could not be written as " + formatSpacedNumber(row.newNumber) +
                    "; the section was left as it was, rc=" + std::to_string(renumber_rc::kHeaderProblem) + ".");
    return failBeforeCheckIn(renumber_rc::kHeaderProblem);
  }
  std::string newText;
  if (int rc = rewrite::joinWritten(written.lines, newText); rc != 0) return failBeforeCheckIn(rc);

  const rewrite::CheckInResult checkedIn =
      rewrite::checkInRewritten(store, h, std::move(newText), french, kRenumberTransaction, kAutoSaveFailed, true);
  // A nonzero code ends the run without a report. A failed commit comes separately in commitCode
  // and is returned only after the report.
  if (checkedIn.code != 0) return finish(checkedIn.code);

  KeyList sortedKeys;
  compiled.referenceMap->sortedKeys(sortedKeys);
  if (projectMode) addReportHeading(kReportHeading, *project, texts);
  std::string block;
  writeRenumberReport(block, sortedKeys, *record, project, *compiled.referenceMap, unmatchedReferences, titleChanges,
                      texts);
  if (projectMode) addReportLines(block, *project);
  // The block is ANSI, as the report keeps its lines; a box shows UTF-8.
  else
    store.services().notices->warning(codepage::cp1252ToUtf8(block), "Section " + codepage::cp437ToUtf8(oldNumber),
                                      NoticeIcon::Information);
  // The new version is in, but a failed auto-save left it in memory only.
  return finish(checkedIn.commitCode);
}

int renumberProjectSections(SectionHandle h, CSuperReferenceIDList* project) {
  AppContext& context = appContext();
  // Without a sysio the language comes from the context, the bundle stays unloaded and the
  // database is named without a folder.
  const SYSIO* sysio = context.sysio();
  const int language = sysio ? sysio->prefs.interfaceLanguage : context.interfaceLanguage;
  strings::StringBundle bundle;
  RenumberSettings settings;
  if (sysio) {
    bundle.load(strings::bundlePath(std::string(sysio->prefs.programFolder.view()), language == 1 ? 1 : 0));
    settings.sectionTitlesPath = CDAOSectionTitlesSet::GetDefaultDBName(sysio->prefs);
  } else {
    settings.sectionTitlesPath = std::string(kSectionTitlesFileName);
  }
  // `texts` is given the address of `bundle`, which must therefore live through the call below. A
  // language other than 1 counts as 0.
  settings.texts = ReportTexts(&bundle, language == 1 ? 1 : 0);
  return renumberProjectSections(context.store(), h, project, settings);
}

}  // namespace zeq
