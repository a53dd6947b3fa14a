// The export commands over a small project in the store and a temporary folder: where the
// picker opens and what is remembered, the question before a file is replaced, the times
// of an external section's file, which sections a project export marks, and the outcome
// messages; the project export against the command line's.

#include "app/section_commands/section_export_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/project_window/project_view_commands.hpp"
#include "dialogs/dir_select_dialog.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/project_header.hpp"
#include "store/section_entry.hpp"
#include "tests/app/workspace_parts.hpp"
#include "text/rtf_writer.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/tools/run_tool.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
namespace ids = section_export_ids;
using namespace cmd;

// The picker: every opening kept, answered with the next scripted folder (none: cancel).
struct ScriptedFolders final : FolderBrowser {
  struct Opened {
    std::string title, initial;
  };
  // Takes one scripted answer per call. An exhausted list and an empty optional both act as a
  // cancel, and in both cases chosen is left untouched.
  bool browse(const char* title, const std::string& initial, std::string& chosen) override {
    // Recorded before the answer is looked up, so a cancelled opening still counts in opened; a
    // null title is kept as an empty string, since building a std::string from null is undefined.
    opened.push_back({title ? title : "", initial});
    if (answers.empty() || !answers.front()) {
      // A scripted cancel is used up as well, so {nullopt, "a"} cancels the first call and picks
      // "a" on the second.
      if (!answers.empty()) answers.erase(answers.begin());
      return false;
    }
    chosen = *answers.front();
    answers.erase(answers.begin());
    return true;
  }
  std::vector<Opened> opened;
  std::vector<std::optional<std::string>> answers;
};

// The project export dialog answered as the test sets it.
struct ScriptedExportUi final : SectionExportUi {
  // Drives the dialog object through its own handlers in the order init, click, OK, so the export
  // sees the state those handlers leave rather than fields filled in by the test. With ok false it
  // stops after the init step and reports a cancel.
  bool runProjectExport(ProjectExport& d) override {
    ++dialogs;
    d.onInitDialog();
    if (!ok) return false;
    d.onVariantClicked(variantButton);
    // For button 2 the section choice stays as the click handler left it. The assignment comes
    // after the click so that the handler cannot overwrite the test's choice.
    if (variantButton != 2) d.sectionButton = sectionButton;
    d.selectionFlag = externals;
    d.onOk();
    return true;
  }
  int dialogs = 0;
  bool ok = true;
  int variantButton = 1;  // variant 2: every native section
  int sectionButton = 0;
  bool externals = false;
};

// The questions: what was said and asked, in order; the yes/no answers in turn (No when
// none is left); a hook run at each message.
struct ExportQuestions final : UserQuestions {
  void message(const std::string& text, MessageIcon icon) override {
    said.push_back({"message", text, icon});
    // The hook runs inside the call, with the text already recorded, so a test can change the disk
    // at the exact moment the command speaks and before the command goes on.
    if (onMessage) onMessage(text);
  }
  bool okCancel(const std::string& text, MessageIcon icon) override {
    said.push_back({"okCancel", text, icon});
    return true;
  }
  bool yesNo(const std::string& text, MessageIcon icon) override {
    said.push_back({"yesNo", text, icon});
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.erase(answers.begin());
    return yes;
  }
  // These three answer with a fixed value and are not recorded, so a call to one of them would not
  // show up in a comparison of said.
  SaveAnswer askToSave(const std::string&) override { return SaveAnswer::No; }
  RetryAnswer abortRetryIgnore(const std::string&, MessageIcon, int) override { return RetryAnswer::Ignore; }
  bool promptSaveAs(const std::string&, const std::string&, std::string&) override { return false; }

  struct Said {
    std::string kind, text;
    MessageIcon icon;
    // Lets a test compare the whole list at once: kind, text, icon and order must all agree, so an
    // extra message fails as surely as a missing one.
    friend bool operator==(const Said&, const Said&) = default;
  };
  std::vector<Said> said;
  std::vector<bool> answers;
  std::function<void(const std::string&)> onMessage;
};

std::string fixtureText(const std::string& name) {
  return testing_support::readFile(fs::path(ZEQ_FIXTURES_DIR) / "sections" / name);
}

// Uses lstat so that a symbolic link reports its own time and not its target's. A failed call is a
// non-fatal failure and returns 0, because st starts zeroed.
std::time_t modified(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mtime;
}

// Shared ground for the tests: a project whose commands report to the scripted picker, dialog and
// questions, with two sibling folders. Exports go to out; outside holds files that an export must
// leave alone.
class Exporting : public testing::ListViewProject {
 protected:
  Exporting() {
    context.setRtfWriter(&sectionRtfWriter());
    EXPECT_EQ(english.load(std::string(ZEQ_SOURCE_DATA_DIR) + "/ZEQResE.strings"), 0);
    // Done in the body because set is declared after exporting and does not exist yet while
    // exporting is being constructed.
    exporting.registerOn(set);
    handlers = &set;
    out = dir / "out";
    outside = dir / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
  }
  // Tests that run a command call this after their sections are in the store and before
  // selectSection and runCommand, because runCommand works on *view.
  CVantorqPView& active() { return shown(); }
  // The command's handler as the table runs it (the update rules are the table's tests).
  void runCommand(int id) { set.handlers().at(id)(*view); }
  // The defaults give a native section in state 4. The number also decides the exported name: "05
  // 10 00" becomes ES051000 in an English project.
  SectionHandle addText(const std::string& number, const std::string& text, std::int32_t format = texttype::kLinePair,
                        std::int32_t cls = 4, const std::string* storedName = nullptr) {
    SectionDescription d;
    section_number::parseNumber(d, number);
    d.setTitle("Title " + number);
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slot, d, text, h, storedName, nullptr), 0);
    // Type and state are written to the stored record after the add, so they hold whatever the add
    // itself chose for them.
    SectionEntry& e = *store().getSectionRecord(h);
    e.desc.type = format;
    e.desc.state = cls;
    return h;
  }
  // The stored text names the section's number, which lets a test tell whose content landed in a
  // file. Without an edited stamp the source stamp stays as the add left it.
  SectionHandle addExternal(const std::string& number, const std::string& stored, const std::string& edited = {}) {
    SectionHandle h = addText(number, "external " + number + "\r\n", texttype::kExternalFile, 7, &stored);
    if (!edited.empty()) stamp(store().getSectionRecord(h)->desc.source, edited);
    return h;
  }
  // Sorted because directory iteration has no defined order; expected lists must therefore be
  // written in sorted order. Subfolders would be listed too.
  std::vector<std::string> namesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Expected texts are formatted from the same string table the commands use, so the tests pin the
  // message id and its arguments, not the wording.
  ExportQuestions::Said message(int id, const std::vector<std::string>& args,
                                MessageIcon icon = MessageIcon::Information) const {
    return {"message", english.format(id, args), icon};
  }
  ExportQuestions::Said question(const std::string& path) const {
    return {"yesNo", english.format(ids::kReplaceExisting, {path}), MessageIcon::Question};
  }

  strings::StringBundle english;
  ExportQuestions questions;
  ScriptedFolders folders;
  ScriptedExportUi ui;
  // Its initializer hands out the addresses of questions and english, and exporting below takes
  // workspace, folders and ui, so this order of members must be kept: users come after what they
  // use, and are destroyed first.
  Workspace workspace{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    p.questions = &questions;
    p.strings = &english;
    return p;
  }()};
  SectionExportCommands exporting{workspace, folders, ui};
  ProjectViewHandlerSet set;
  fs::path out, outside;
};

// Three folders are remembered separately: Word, native and external. The external one is chosen
// by the section and shared by both commands, so the last step opens at the folder the fourth step
// picked although the command differs.
TEST_F(Exporting, ThePickerOpensAtTheDefaultThenAtTheLastFolderOfItsKind) {
  const SectionHandle h = addText("05 10 00", fixtureText("tool_base.mas"));
  const SectionHandle x = addExternal("05 20 00", "doc.txt");
  active();
  // A folder whose name ends in a blank is a folder of its own.
  const fs::path blank = fs::path(dir.path()) / "word ";
  fs::create_directories(blank);
  struct Step {
    SectionHandle current;
    int command;
    std::string chosen;
    std::string title, initial;
  } steps[] = {
      {h, kExportForWord, blank.string(), kWordFolderTitle, "/home/u/"},
      {h, kExportForWord, out.string() + "/", kWordFolderTitle, blank.string() + "/"},
      {h, kExportNative, out.string(), kNativeFolderTitle, "/home/u/"},
      {x, kExportForWord, out.string(), kExternalFolderTitle, "/home/u/"},
      {x, kExportNative, blank.string(), kExternalFolderTitle, out.string() + "/"},
  };
  // All answers are queued ahead; each command below must open the picker exactly once for answers
  // and steps to stay paired.
  for (const Step& s : steps) folders.answers.push_back(s.chosen);
  for (const Step& s : steps) {
    selectSection(s.current);
    runCommand(s.command);
  }
  // Fatal, because the loop below indexes opened by step.
  ASSERT_EQ(folders.opened.size(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(folders.opened[i].title, steps[i].title);
    EXPECT_EQ(folders.opened[i].initial, steps[i].initial);
  }
  // One closing slash is kept whether or not the choice had one: the Word step passed out with a
  // slash, the native step without, and both end up the same.
  EXPECT_EQ(prefs.exportFolderWord.view(), out.string() + "/");
  EXPECT_EQ(prefs.exportFolderEditor.view(), out.string() + "/");
  EXPECT_EQ(prefs.exportFolderExternal.view(), blank.string() + "/");
  // The first step wrote the RTF file here and the last one doc.txt; the three steps between them
  // wrote to out.
  EXPECT_EQ(namesIn(blank), (std::vector<std::string>{"ES051000.rtf", "doc.txt"}));
  EXPECT_EQ(namesIn(out), (std::vector<std::string>{"ES051000.mas", "ES051000.rtf", "doc.txt"}));
  EXPECT_EQ(questions.said.front(), message(ids::kSectionExported, {(blank / "ES051000.rtf").string()}));
  // The native file is the stored text as it is.
  std::string stored;
  ASSERT_EQ(files::readWholeFile((out / "ES051000.mas").string(), stored), 0);
  EXPECT_EQ(stored, fixtureText("tool_base.mas"));
}

TEST_F(Exporting, AStructuredSectionGoesOutInTheProjectsLanguageThroughTheDefaultFilter) {
  std::string source;
  ASSERT_EQ(files::readWholeFile(std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_table.sgm", source), 0);
  prefs.DefaultFiltertoPrivatePublic = 1;  // the private paragraphs only
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    // A fresh project for each language, so the section of the first round is not there in the
    // second.
    newProject();
    // The first 48 bytes of the native fixture are its format line; the structured source follows
    // directly after it.
    const SectionHandle h =
        addText("05 10 00", fixtureText("tool_base.mas").substr(0, 48) + source, texttype::kStructured, 0);
    store().slot(slot).header->language = static_cast<std::uint8_t>(language);
    active();
    selectSection(h);
    fs::remove_all(out);
    fs::create_directories(out);
    // Two answers, one for the native command and one for the Word command.
    folders.answers = {out.string(), out.string()};
    runCommand(kExportNative);
    runCommand(kExportForWord);
    const std::string prefix = language ? "FD" : "ES";
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{prefix + "051000.mas", prefix + "051000.rtf"}));
    for (const std::string& name : namesIn(out)) {
      SCOPED_TRACE(name);
      const std::string text = testing_support::readFile(out / name);
      // Three checks on each file: the private paragraph is there in the project's language, the
      // public one has been filtered out, and the private paragraph of the other language has not
      // leaked in.
      EXPECT_NE(text.find(language ? "Interne." : "Kept in house."), std::string::npos);
      EXPECT_EQ(text.find(language ? "Fournir acier." : "Supply steel."), std::string::npos);
      EXPECT_EQ(text.find(language ? "Kept in house." : "Interne."), std::string::npos);
    }
  }
}

TEST_F(Exporting, ACancelledPickerExportsNothingAndRemembersNothing) {
  const SectionHandle h = addText("05 10 00", fixtureText("tool_base.mas"));
  active();
  selectSection(h);
  folders.answers = {std::nullopt};
  runCommand(kExportNative);
  EXPECT_TRUE(questions.said.empty());
  EXPECT_EQ(prefs.exportFolderEditor.view(), "/home/u/");
  EXPECT_TRUE(namesIn(out).empty());
}

// No comes first, then Yes, with the file planted anew each time. The calls pass the folder
// themselves, so the picker plays no part until the last step.
TEST_F(Exporting, AnExistingFileIsReplacedOnlyAfterYes) {
  const SectionHandle h = addText("05 10 00", fixtureText("tool_base.mas"));
  active();
  selectSection(h);
  const fs::path target = out / "ES051000.mas";
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    testing_support::writeFile(target, "keep me");
    questions.said.clear();
    questions.answers = {yes};
    std::string name;
    const int rc = exporting.exportOneSection(h, nullptr, name, out.string());
    std::string now;
    ASSERT_EQ(files::readWholeFile(target.string(), now), 0);
    if (yes) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(now, fixtureText("tool_base.mas"));
      EXPECT_EQ(questions.said, (std::vector<ExportQuestions::Said>{
                                    question(target.string()), message(ids::kSectionExported, {target.string()})}));
    } else {
      // No: the code, and nothing written or said after the question.
      EXPECT_EQ(rc, -42);
      EXPECT_EQ(now, "keep me");
      EXPECT_EQ(questions.said, std::vector<ExportQuestions::Said>{question(target.string())});
    }
  }
  // Only No leaves the folder unremembered.
  folders.answers = {out.string()};
  // The file written in the Yes round is still in place, so this run has to ask again.
  questions.answers = {false};
  runCommand(kExportNative);
  EXPECT_EQ(prefs.exportFolderEditor.view(), "/home/u/");
}

TEST_F(Exporting, ALinkAtTheTargetIsNeitherFollowedNorRemoved) {
  const SectionHandle h = addText("05 10 00", fixtureText("tool_base.mas"));
  active();
  const fs::path victim = outside / "victim.mas";
  testing_support::writeFile(victim, "outside");
  fs::create_symlink(victim, out / "ES051000.mas");
  // Yes is given, so the refusal can only come from the link. The code is the same -42 as after a
  // No, but here a second entry follows the question: the message that nothing was written.
  questions.answers = {true};
  std::string name;
  EXPECT_EQ(exporting.exportOneSection(h, nullptr, name, out.string()), -42);
  EXPECT_TRUE(fs::is_symlink(out / "ES051000.mas"));
  EXPECT_EQ(testing_support::readFile(victim), "outside");
  ASSERT_EQ(questions.said.size(), 2u);
  EXPECT_EQ(questions.said[1], message(ids::kNotWritten, {"-42", out.string()}));
}

// The result code tells the outcomes apart: 0 for a removed file, -48 for a path that is refused,
// -40 for one that is not there.
TEST_F(Exporting, RemovingAnExportedFileStaysInsideTheFolder) {
  testing_support::writeFile(out / "plain.mas", "x");
  testing_support::writeFile(outside / "other.mas", "x");
  fs::create_directories(out / "sub");
  testing_support::writeFile(out / "sub" / "deep.txt", "x");
  fs::create_directory_symlink(outside, out / "linked");
  struct Case {
    std::string path;
    int rc;
  } cases[] = {
      {(out / "plain.mas").string(), 0},
      {(out / "sub" / "deep.txt").string(), 0},
      {(out / "linked" / "other.mas").string(), -48},  // a linked folder is not followed
      {(outside / "other.mas").string(), -48},
      {(out / ".." / "outside" / "other.mas").string(), -48},
      {(out / "sub").string(), -48},  // a folder stays
      {(out / "gone.mas").string(), -40},
  };
  // Order matters: deep.txt is removed before sub is tried, so sub is empty by then and stays
  // because it is a folder, not because it has contents. The path with ".." starts with out as
  // text but leads outside, and is refused.
  for (const Case& c : cases) EXPECT_EQ(removeExportedFile(out.string(), c.path), c.rc) << c.path;
  EXPECT_TRUE(fs::exists(outside / "other.mas"));
  EXPECT_TRUE(fs::is_directory(out / "sub"));
}

// Only a stamp that reads as a real date is applied. Month 13 with day 40, and digits mixed with
// other characters, leave the file with the time of its writing; the export itself succeeds in all
// cases.
TEST_F(Exporting, AnExternalSectionsFileTakesItsSectionsTimesWhenTheStampReads) {
  struct Case {
    const char* edited;
    bool taken;
  } cases[] = {{"2005/06/07 08:09:10", true}, {"2005/13/40 08:09:10", false}, {"", false}};
  for (const Case& c : cases) {
    for (int command : {kExportForWord, kExportNative}) {
      SCOPED_TRACE(std::string(c.edited) + " " + std::to_string(command));
      newProject();
      const SectionHandle x = addExternal("05 20 00", "doc.txt", c.edited);
      // The empty string stands for the third case: addExternal sets no stamp for it and the text
      // is planted here instead.
      if (std::string(c.edited).empty()) {
        // A damaged date text that is not three numbers.
        auto& text = store().getSectionRecord(x)->desc.source.text;
        // Cleared first so that nothing of an earlier stamp remains behind the ten characters
        // copied in.
        std::fill(text.begin(), text.end(), '\0');
        const std::string damaged = "20x5/0?/07";
        std::copy(damaged.begin(), damaged.end(), text.begin());
      }
      active();
      selectSection(x);
      fs::remove_all(out);
      fs::create_directories(out);
      folders.answers = {out.string()};
      // Taken before the export, so a file left unstamped cannot be older than this; the check
      // allows one second for file times that lag behind the clock.
      const std::time_t before = std::time(nullptr);
      runCommand(command);
      ASSERT_TRUE(fs::exists(out / "doc.txt"));
      EXPECT_EQ(testing_support::readFile(out / "doc.txt"), "external 05 20 00\r\n");
      // The stamp carries no zone and is taken as local time, so the expected value is built with
      // localTime as well.
      if (c.taken)
        EXPECT_EQ(modified(out / "doc.txt"), testing_support::localTime(2005, 6, 7, 8, 9, 10));
      else
        EXPECT_GE(modified(out / "doc.txt"), before - 1);
    }
  }
}

TEST_F(Exporting, TheTimesAreNotSetThroughALinkSwappedInAfterTheWrite) {
  const SectionHandle x = addExternal("05 20 00", "doc.txt", "2005/06/07 08:09:10");
  active();
  selectSection(x);
  const fs::path victim = outside / "victim.txt";
  testing_support::writeFile(victim, "outside");
  // The victim was written just now, so a 2005 stamp set through the link would change its time
  // visibly.
  const std::time_t victimTime = modified(victim);
  // The file is swapped for a link while the success is said, before the times are set.
  questions.onMessage = [&](const std::string&) {
    fs::remove(out / "doc.txt");
    fs::create_symlink(victim, out / "doc.txt");
  };
  folders.answers = {out.string()};
  runCommand(kExportForWord);
  EXPECT_EQ(modified(victim), victimTime);
  EXPECT_EQ(testing_support::readFile(victim), "outside");
}

TEST_F(Exporting, TheProjectExportMarksByProjectKindVariantAndExternalOption) {
  // Fills in just the fields the marking depends on. The flags go into both mask and values, so a
  // given bit counts as defined and set, while 0 leaves it undefined.
  auto put = [&](const std::string& number, std::int32_t kind, std::int32_t format, std::int32_t cls,
                 std::uint8_t mustHave = 0, std::uint8_t marks = 0, std::uint8_t flags = 0, bool retired = false) {
    testing::SectionFields s(number);
    s.kind = kind;
    s.format = format;
    s.cls = cls;
    s.overlay = mustHave;
    s.marks = marks;
    s.flagMask = flags;
    s.flagValues = flags;
    s.retired = retired;
    return add(s);
  };
  // A map iterates by name, so the marked names are collected in alphabetical order and the
  // expected lists below are written that way.
  const std::map<std::string, SectionHandle> sections = {
      {"native edited", put("01 10 00", 0, 0, 4)},
      {"native", put("01 20 00", 0, 0, 3)},
      {"native retired", put("01 30 00", 0, 0, 4, 0, 0, 0, true)},
      {"structured 0", put("02 10 00", 0, 1, 0)},
      {"structured 0 must", put("02 20 00", 0, 1, 0, 1)},
      {"structured 11", put("02 30 00", 0, 1, 11)},
      {"structured 11 must", put("02 40 00", 0, 1, 11, 1)},
      {"external printable", put("03 10 00", 3, 5, 7, 0, 0x20, 0x08)},
      {"external unflagged", put("03 20 00", 3, 5, 7, 0, 0x20, 0)},
  };
  // In kind 0, variant 1 takes native sections in state 4, variant 2 adds state 3, and variant 3
  // takes structured sections in state 0. The installer kind takes only structured ones with the
  // must-have value: state 0 for variant 2, state 11 for 1 and 3. The retired section is in no
  // list, and an external one needs both the option and its 0x08 flag.
  struct Case {
    std::int32_t projectKind;
    int variant;
    bool externals;
    std::vector<std::string> marked;
  } cases[] = {
      {0, 1, false, {"native edited"}},
      {0, 2, false, {"native", "native edited"}},
      {0, 3, false, {"structured 0", "structured 0 must"}},
      {0, 1, true, {"external printable", "native edited"}},
      {0, 3, true, {"external printable", "structured 0", "structured 0 must"}},
      {ProjectHeader::kInstallerKind, 1, false, {"structured 11 must"}},
      {ProjectHeader::kInstallerKind, 2, false, {"structured 0 must"}},
      {ProjectHeader::kInstallerKind, 3, true, {"external printable", "structured 11 must"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.projectKind) + " variant " + std::to_string(c.variant) +
                 (c.externals ? " with externals" : ""));
    store().slot(slot).header->kind = c.projectKind;
    // The same project serves all cases, so each call must also clear the marks of the one before:
    // "native" is marked in the second case and must be gone in the third.
    const int count = markSectionsForExport(store(), slot, 0, c.variant, c.externals);
    std::vector<std::string> marked;
    for (const auto& [name, h] : sections)
      if (store().isSectionMarked(h)) marked.push_back(name);
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(count, static_cast<int>(c.marked.size()));
  }
}

TEST_F(Exporting, AProjectExportSaysWhatItWrote) {
  addText("05 10 00", fixtureText("tool_base.mas"));
  // State 3 rather than 4, so it goes out only with a variant that takes unedited native sections
  // too.
  addText("05 20 00", fixtureText("tool_viewed.mas"), texttype::kLinePair, 3);
  const std::vector<std::string> both = {"ES051000.mas", "ES052000.mas"};
  struct Case {
    const char* what;
    int variantButton;
    std::optional<std::string> folder;
    std::vector<bool> answers;
    bool planted;  // ES051000.mas is there before
    std::vector<std::string> files;
    std::vector<ExportQuestions::Said> said;
    std::string remembered;
  };
  const std::string o = out.string();
  const std::string p = (out / "ES051000.mas").string();
  // The count is of files written, not files present: after a No, both names are in the folder but
  // the message says 1, since ES051000.mas is the planted one. That case, a cancel and an error
  // leave the remembered folder alone. A cancelled picker still reports, with 0.
  const Case cases[] = {
      {"nothing marked", 2, o, {}, false, {}, {message(ids::kNothingMarked, {"0"}, MessageIcon::Warning)}, "/home/u/"},
      {"picker cancelled", 1, std::nullopt, {}, false, {}, {message(ids::kProjectExported, {"0"})}, "/home/u/"},
      {"written", 1, o, {}, false, both, {message(ids::kProjectExported, {"2"})}, o + "/"},
      {"replaced after yes", 1, o, {true}, true, both, {question(p), message(ids::kProjectExported, {"2"})}, o + "/"},
      {"kept after no", 1, o, {false}, true, both, {question(p), message(ids::kProjectExported, {"1"})}, "/home/u/"},
      {"another error",
       1,
       std::string(dir / "missing"),
       {},
       false,
       {},
       {message(ids::kNotWritten, {"-49", std::string(dir / "missing")})},
       "/home/u/"},
  };
  CVantorqPView& v = active();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    fs::create_directories(out);
    if (c.planted) testing_support::writeFile(out / "ES051000.mas", "keep me");
    prefs.exportFolderEditor.assign("/home/u/");
    questions.said.clear();
    questions.answers = c.answers;
    // Assigned, not appended: the "nothing marked" case never takes its answer, and it must not
    // reach the next case.
    folders.answers = {c.folder};
    folders.opened.clear();
    // Button 1 takes both native sections of this project, button 2 neither of them, which is how
    // the "nothing marked" case comes about.
    ui.variantButton = c.variantButton;
    exporting.exportProject(v, false);
    EXPECT_EQ(namesIn(out), c.files);
    EXPECT_EQ(questions.said, c.said);
    EXPECT_EQ(prefs.exportFolderEditor.view(), c.remembered);
    // Nothing marked ends before the picker.
    EXPECT_EQ(folders.opened.size(), c.variantButton == 2 ? 0u : 1u);
    if (c.planted) {
      // Both sides must agree: the planted text survives exactly when the answer was No, and is
      // overwritten after a Yes.
      EXPECT_EQ(testing_support::readFile(out / "ES051000.mas") == "keep me", c.answers == std::vector<bool>{false});
    }
  }
  // Cancel in the dialog ends the command.
  questions.said.clear();
  ui.ok = false;
  exporting.exportProject(v, true);
  EXPECT_TRUE(questions.said.empty());
}

TEST_F(Exporting, TwoExternalFilesOfOneNameKeepTheirExtensionAndTheOldExportFileGoes) {
  addExternal("05 10 00", "texts\\doc.txt", "2005/06/07 08:09:10");
  addExternal("05 20 00", "other\\doc.txt");
  // Its export file is removed, not rewritten.
  const SectionHandle gone = addExternal("05 30 00", "gone.txt");
  store().getSectionRecord(gone)->desc.marks = 0x40;
  DivisionTable& t = *store().slot(slot).divisions;
  // Divisions and sections count from 1, while the entries vector counts from 0, hence the s - 1.
  for (int d = 1; d <= t.count; ++d)
    for (int s = 1; s <= t.record(d).count; ++s) {
      SectionDescription& desc = t.record(d).entries[static_cast<std::size_t>(s - 1)].desc;
      desc.kind = 3;
      desc.flagBits = 0x08;
      desc.flagValues = 0x08;
      // Or-ed in, not assigned, so the 0x40 set on the third section above survives and that
      // section is still handled as a removal.
      desc.marks |= 0x20;
    }
  testing_support::writeFile(out / "gone.txt", "old export");
  CVantorqPView& v = active();
  ui.externals = true;
  folders.answers = {out.string()};
  exporting.exportProject(v, true);
  EXPECT_EQ(namesIn(out), (std::vector<std::string>{"doc.txt", "doc_1.txt"}));
  // The stamp belongs to the first section, so this also shows that the plain name went to it and
  // not to the second.
  EXPECT_EQ(modified(out / "doc.txt"), testing_support::localTime(2005, 6, 7, 8, 9, 10));
  // Two files written and one removed: gone.txt is absent from the folder listing and counted
  // separately.
  EXPECT_EQ(questions.said, std::vector<ExportQuestions::Said>{message(ids::kProjectExportedAndRemoved, {"2", "1"})});
}

TEST_F(Exporting, TheProgramsProjectExportWritesWhatTheCommandLinesDoes) {
  zeqtool_test::SettingsSandbox sandbox(dir.path());
  addText("05 10 00", fixtureText("tool_base.mas"));
  // The same number as the section before, so the two would share a file name; the count of three
  // files below shows that both are written.
  addText("05 10 00", fixtureText("tool_viewed.mas"), texttype::kLinePair, 3);
  addText("06 10 00", fixtureText("tool_nopart.mas"));
  addExternal("07 10 00", "doc.txt");  // neither takes it
  // The tool opens the project from its file, so the sections added in memory have to be on disk
  // before it runs.
  ASSERT_EQ(store().commitProject(slot), 0);
  const std::string project = dir / ("p" + std::to_string(projects) + ".spp");
  CVantorqPView& v = active();
  for (const std::string format : {"rtf", "native"}) {
    SCOPED_TRACE(format);
    const fs::path mine = fs::path(dir.path()) / ("mine-" + format), tool = fs::path(dir.path()) / ("tool-" + format);
    fs::create_directories(mine);
    fs::create_directories(tool);
    folders.answers = {mine.string()};
    // The flag selects RTF when true and native when false, matching the --format value given to
    // the tool.
    exporting.exportProject(v, format == "rtf");
    const zeqtool_test::RunResult r =
        zeqtool_test::runTool(dir.path(), {"project", "export", project, tool.string(), "--format", format});
    ASSERT_EQ(r.status, 0) << r.err;
    // Fatal, because the loop below takes its names from one folder and reads them in both. The
    // contents are then compared byte for byte.
    ASSERT_EQ(namesIn(mine), namesIn(tool));
    EXPECT_EQ(namesIn(mine).size(), 3u);
    for (const std::string& name : namesIn(mine))
      EXPECT_EQ(testing_support::readFile(mine / name), testing_support::readFile(tool / name)) << name;
  }
}

}  // namespace
}  // namespace zeq::ui
