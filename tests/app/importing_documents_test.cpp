/*
 * Imports documents into a project of the store and checks the sections that result, or the
 * messages when there are none. run() hands the chosen paths to importChosenDocuments() with the
 * fixture's view, preferences and converter services; the outcome counts conversions and added
 * sections separately, because a converted document can still fail to be stored. The tests then
 * read the text and entry back through the store and look for messages in both `notices` and
 * warnings(). The first 48 characters of a stored text are the project's format line, and position
 * 45 in it carries the language mark.
 */
#include "app/section_commands/import_documents.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/section_commands/add_files.hpp"
#include "platform/converters/converter_module.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/hdr_utils.hpp"
#include "tests/app/section_files.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/tools/run_tool.hpp"
#include "text/doc_types.hpp"

namespace zeq::ui {
namespace {

using testing::ProjectWithView;

// Keeps the string ids and drops their arguments; an empty `ids` after a run shows that no
// conversion reported anything.
struct RecordingProgress final : ProgressSink {
  void showStatus(int stringId, const std::vector<std::string>&) override { ids.push_back(stringId); }
  std::vector<int> ids;
};

// A master's French page header: the edition's family title names it.
std::vector<std::string> frenchHeader() {
  // The "PLW" in the third line is what markFrenchEdition() finds; a French word such as "DEVIS"
  // is not enough by itself.
  return {testing::masterHeaderLine("DEVIS DIRECTEUR", "Coffrages", "Section 03100"),
          testing::masterHeaderLine("TEXTES DE CHANTIER", "et accessoires", "Page"),
          testing::masterHeaderLine("PLW ED. 1", "", "2026-06-30")};
}

std::vector<std::string> frenchBody() {
  // The strings are RTF source: \tab is a tab, and \'c9 and \'e9 give accented letters as
  // hexadecimal bytes, so the backslashes are doubled for C++.
  return {"PARTIE 1 - G\\'c9N\\'c9RALIT\\'c9S", "1.1\\tab SECTIONS CONNEXES",
          ".1\\tab Section 03200 - Armatures du b\\'e9ton."};
}

class ImportingDocuments : public ProjectWithView {
 protected:
  ImportingDocuments() : converters_(dir / "converters") {
    // The loader is given just this new, empty folder, so no converter module installed on the
    // machine can take part in the tests. The folder must exist with its mode set before the
    // loader is made.
    std::filesystem::create_directory(converters_);
    ::chmod(converters_.c_str(), 0700);
    loader_ = std::make_unique<converters::ConverterLoader>(std::vector<std::string>{converters_});
  }

  // Made of pointers to the fixture's members, so the result may be used only while the fixture
  // lives.
  CDocConvert::Services convert() { return {loader_.get(), &types_, &notices, nullptr}; }
  ImportOutcome run(const std::vector<std::string>& paths, ProgressSink* progress = nullptr) {
    return importChosenDocuments(services(), view.get(), paths, prefs, convert(), progress);
  }
  // The stored text of a section, its format line first.
  std::string storedText(SectionHandle h, int kind = 0) {
    std::string text;
    int skip = 0;
    EXPECT_EQ(
        store().readSectionText(slot, store().recordFileOffset(h), nullptr, nullptr, text, nullptr, kind, &skip, 0), 0);
    return text;
  }
  std::string englishFixture() { return std::string(ZEQ_FIXTURES_DIR) + "/import/master_section.rtf"; }

  std::string converters_;
  std::unique_ptr<converters::ConverterLoader> loader_;
  DocTypeTable types_;
};

TEST_F(ImportingDocuments, AnEnglishDocumentBecomesANativeSectionBehindTheProjectsFormatLine) {
  RecordingProgress progress;
  const ImportOutcome out = run({englishFixture()}, &progress);
  EXPECT_EQ(out.converted, 1);
  EXPECT_EQ(out.added, 1);
  ASSERT_EQ(sections().size(), 1u);
  const SectionHandle h = sections().front();
  const SectionDescription& d = store().getSectionRecord(h)->desc;
  EXPECT_EQ(d.type, formatkind::kNative);
  EXPECT_EQ(d.state, 3);  // a document, not a master file
  EXPECT_EQ(std::string(d.number.data()), "03100");
  EXPECT_EQ(d.title.view(), "Concrete Forming and Accessories");
  EXPECT_EQ(d.dateText.view(), "2026-06-30");

  std::array<std::uint8_t, FormatLine::kShortTextLength> format{};
  ASSERT_EQ(store().getProjectDefaultFormatText(slot, format), 0);
  const std::string text = storedText(h);
  // The comparison also fixes the length: the project's default format text must be exactly these
  // 48 characters.
  EXPECT_EQ(text.substr(0, 48), std::string(format.begin(), format.end()));
  // A blank here is the unmarked state; a French edition has '!' in the same place.
  EXPECT_EQ(text[45], ' ');
  EXPECT_NE(text.find("PART 1 - GENERAL"), std::string::npos);
  // The converter's reading reported its progress, and the list shows the new section.
  EXPECT_FALSE(progress.ids.empty());
  EXPECT_EQ(list.rows.size(), 1u);
  // The import remembers the folder of the chosen document, with its closing slash and without the
  // file name.
  EXPECT_EQ(prefs.AddMSWordFilePath.view(), std::string(ZEQ_FIXTURES_DIR) + "/import/");
}

TEST_F(ImportingDocuments, AFrenchEditionDocumentIsMarkedFrench) {
  const std::string french = file("fr.rtf", testing::rtfDocument(frenchHeader(), frenchBody()));
  ASSERT_EQ(run({french}).added, 1);
  const SectionHandle h = sections().front();
  const std::string text = storedText(h);
  EXPECT_EQ(text[45], '!');
  // The mark in the text and the entry's own language must agree, so both are checked.
  EXPECT_TRUE(store().getSectionRecord(h)->isFrench());
}

TEST_F(ImportingDocuments, TheFrenchMarkNeedsTheEditionBehindTheFormatLine) {
  const std::string line = testing::defaultFormatLine();
  struct Case {
    std::string text;
    bool marked;
  };
  std::string inLine = line;
  // Three characters replace three, so the line keeps its length and "PLW" stands at positions 10
  // to 12, inside the format line, where it must not count.
  inLine.replace(10, 3, "PLW");
  // The search begins at position 48. In the second case "PLW" starts exactly there and is found;
  // in the third it starts at 47 and is not. In the last case a line end splits the letters, so
  // they are no match.
  const Case cases[] = {
      {line + "DEVIS PLW ED. 1\r\n", true},
      {line + "PLW", true},
      {line.substr(0, 47) + "PLW", false},  // the mark would start inside the line
      {inLine + "DEVIS\r\n", false},
      {line, false},
      {line + "PL\r\nW", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(markFrenchEdition(text), c.marked) << c.text;
    // The whole text is compared, so a marked text may differ at position 45 alone and an unmarked
    // one not at all.
    std::string expected = c.text;
    if (c.marked) expected[45] = '!';
    EXPECT_EQ(text, expected);
  }
}

TEST_F(ImportingDocuments, TheSectionIsWhatTheCommandLineImportMakesOfTheDocument) {
  zeqtool_test::SettingsSandbox sandbox(dir.path());
  const std::string french = file("fr.rtf", testing::rtfDocument(frenchHeader(), frenchBody()));
  for (const std::string& document : {englishFixture(), french}) {
    // A fresh project and view for each document, so that sections().front() is the section just
    // imported and not the one from the turn before.
    newProject();
    makeView();
    ASSERT_EQ(run({document}).added, 1) << document;
    const std::string stored = storedText(sections().front());
    const std::string out = dir / "out.mas";
    const zeqtool_test::RunResult r = zeqtool_test::runTool(dir.path(), {"doc", "import", document, "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string tool = testing_support::readFile(out);
    // Makes sure that position 45 exists and that the tool wrote something behind the format line.
    ASSERT_GT(tool.size(), 48u);
    // Position 45 is the mark the command sets; the tool knows nothing of it.
    tool[45] = stored[45];
    EXPECT_EQ(stored, tool) << document;
  }
}

TEST_F(ImportingDocuments, ADocumentThatCannotBeConvertedAddsNothingAndTheOthersGoOn) {
  // Three ways to fail: a file with no bytes, 608 bytes that are no document, and a path with no
  // file. The good document comes last, so it is added only if none of the three ends the run.
  const std::string empty = file("empty.rtf", "");
  const std::string garbage =
      file("garbage.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\x01'));
  const std::string gone = dir / "gone.rtf";
  const std::string good = englishFixture();
  const ImportOutcome out = run({empty, garbage, gone, good});
  EXPECT_EQ(out.converted, 1);
  EXPECT_EQ(out.added, 1);
  ASSERT_EQ(sections().size(), 1u);
  EXPECT_EQ(store().getSectionRecord(sections().front())->desc.title.view(), "Concrete Forming and Accessories");
  // Each refused document was said, with its name.
  for (const std::string& refused : {empty, garbage, gone}) {
    bool said = false;
    // A refusal may be told as a notice with the path among its arguments or as a warning line;
    // either one counts.
    for (const auto& s : notices.shown)
      for (const std::string& a : s.args) said = said || a.find(refused) != std::string::npos;
    for (const std::string& w : warnings()) said = said || w.find(refused) != std::string::npos;
    EXPECT_TRUE(said) << refused;
  }
}

// A write to the project that fails would fail for every document after it: the run stops
// at the first, whose message says so.
TEST_F(ImportingDocuments, AFailedWriteToTheProjectStopsTheRunThere) {
  const std::string first = file("first.rtf", testing_support::readFile(englishFixture()));
  const std::string second = file("second.rtf", testing_support::readFile(englishFixture()));
  // No room at all past the project's end.
  std::vector<std::uint8_t> disk = testing_support::readBytes(store().slot(slot).path);
  store().slot(slot).file = std::make_unique<zeq::testing::FullDiskFile>(disk, 0);
  // Taken before the run and compared at the end: the failed import must leave the project's bytes
  // as they were.
  const std::vector<std::uint8_t> before = disk;
  const ImportOutcome out = run({first, second});
  // The first document was converted before its write failed, hence 1 and 0. Had the run gone on
  // to the second, this would be 2.
  EXPECT_EQ(out.converted, 1);
  EXPECT_EQ(out.added, 0);
  ASSERT_EQ(store().checkSlot(slot), 0);
  EXPECT_TRUE(sections().empty());
  const std::vector<std::string> said = warnings();
  ASSERT_FALSE(said.empty());
  for (const std::string& line : said) {
    EXPECT_NE(line.find("(code -55)"), std::string::npos) << line;
    // The second document's path must not appear in any warning, as the run ended before reaching
    // it.
    EXPECT_EQ(line.find(second), std::string::npos) << line;
  }
  EXPECT_EQ(disk, before);
  // Closed without saving, since the file that stands in for the disk has no room for a write.
  EXPECT_EQ(store().closeProjectDiscarding(slot), 0);
}

TEST_F(ImportingDocuments, WithoutAProjectViewNothingIsConverted) {
  RecordingProgress progress;
  const ImportOutcome out = importChosenDocuments(services(), nullptr, {englishFixture()}, prefs, convert(), &progress);
  // The view is checked before any conversion starts, so the outcome stays at 0 and no progress is
  // shown.
  EXPECT_EQ(out.converted, 0);
  EXPECT_TRUE(progress.ids.empty());
  EXPECT_TRUE(sections().empty());
}

TEST_F(ImportingDocuments, AProjectWithoutItsFormatLineIsSaidAndNothingIsConverted) {
  RecordingProgress progress;
  // The view still names the slot of a project that has gone.
  ASSERT_EQ(store().closeProject(slot), 0);
  const ImportOutcome out = run({englishFixture()}, &progress);
  EXPECT_EQ(out.converted, 0);
  EXPECT_TRUE(progress.ids.empty());
  ASSERT_EQ(warnings().size(), 1u);
  // rfind() with position 0 matches at the start alone, so this tests the beginning of the warning
  // and leaves the code after "rc=" open.
  EXPECT_EQ(warnings()[0].rfind("CVantorqApp::OnImportDocuments: Unable to read the project's default format, rc=", 0),
            0u)
      << warnings()[0];
  // The project is already closed, so the fixture is told that it holds none.
  slot = 0;
}

TEST_F(ImportingDocuments, TheDialogsFilterAndFailuresSpeakTheInterfaceLanguage) {
  EXPECT_EQ(importDocumentsFilter(0), "RTF Files (*.rtf)|*.rtf|MS-Word Documents (*.doc)|*.doc|All Files (*.*)|*.*");
  EXPECT_EQ(importDocumentsFilter(1),
            "Fichiers RTF (*.rtf)|*.rtf|Fichiers MS-Word (*.doc)|*.doc|Tous les fichiers (*.*)|*.*");
  // Code 0 is no error and stays silent. 0x3003 has a string of its own for a file list that is
  // too long, and 0x3002 gets the general text.
  reportImportDialogError(notices, 0);
  EXPECT_TRUE(notices.shown.empty());
  reportImportDialogError(notices, 0x3003);
  reportImportDialogError(notices, 0x3002);
  ASSERT_EQ(notices.shown.size(), 2u);
  EXPECT_EQ(notices.shown[0].id, kFileListTooLongString);
  EXPECT_EQ(notices.shown[1].text, "Error selecting file to add");
}

TEST_F(ImportingDocuments, TheProgressGoesToTheFirstStatusPane) {
  messages::MessageBus bus;
  std::vector<messages::StatusText> shown;
  bus.setHandler(messages::kSetMessageText, [&](const messages::Message& m) -> std::intptr_t {
    shown.push_back(std::get<messages::StatusText>(m.payload));
    return 0;
  });
  strings::StringBundle bundle;
  // %1 takes the first argument and %% becomes a single percent sign, so "40" is shown as "40%".
  testing_support::writeFile(dir / "b", "105\tConverting the document: %1%%\n");
  ASSERT_EQ(bundle.load(dir / "b"), 0);
  StatusPaneProgress withTexts(bus, &bundle);
  withTexts.showStatus(105, {"40"});
  // Without a bundle the text cannot be made here, so the message carries the string id, 105, for
  // the receiver to look up.
  StatusPaneProgress withoutTexts(bus, nullptr);
  withoutTexts.showStatus(105, {"40"});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Converting the document: 40%");
  EXPECT_EQ(shown[0].kind, messages::TextKind::utf8);
  EXPECT_EQ(shown[1].stringId, 105);
}

}  // namespace
}  // namespace zeq::ui
