// The program's side of the section editor's recovery files, over the real store, real
// project files and the project document: a save the editor made and the store checked in
// keeps its file until a commit holds it (newer typing stays), a close without saving
// removes it, and the next open for writing offers back what the project does not hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file.hpp"
#include "platform/files/whole_file.hpp"
#include "store/editor_recoveries.hpp"
#include "store/project_document.hpp"
#include "store/recovery_file.hpp"
#include "store/section_checkin.hpp"
#include "store/section_walk.hpp"
#include "tests/store/project_files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;
using namespace std::string_literals;

// The user and the workspace, answering from a script and recording what they are asked.
class Answers final : public UserQuestions, public WorkspaceCalls {
 public:
  void message(const std::string& text, MessageIcon) override { log.push_back("message " + text); }
  bool okCancel(const std::string& text, MessageIcon) override {
    log.push_back("okCancel " + text);
    return true;
  }
  bool yesNo(const std::string& text, MessageIcon) override {
    log.push_back("yesNo " + text);
    const bool yes = yesNoAnswers.empty() || yesNoAnswers.front();
    if (!yesNoAnswers.empty()) yesNoAnswers.pop_front();
    return yes;
  }
  SaveAnswer askToSave(const std::string& name) override {
    log.push_back("ask " + name);
    return saveAnswer;
  }
  RetryAnswer abortRetryIgnore(const std::string& text, MessageIcon, int) override {
    log.push_back("ari " + text);
    return RetryAnswer::Ignore;
  }
  bool promptSaveAs(const std::string&, const std::string&, std::string&) override { return false; }
  int openLinkedProjects(int) override { return 0; }
  void refreshViewers(int, int, int) override {}
  int closeSectionDocument(SectionHandle) override { return 0; }

  std::vector<std::string> log;
  std::deque<bool> yesNoAnswers;
  SaveAnswer saveAnswer = SaveAnswer::Yes;
};

const std::string kStored = "\0SECTION 09 91 00\r\n\0PAINTING\r\n\x01.1   The work.\r\n"s;
const std::string kSavedLine = "\x01Saved in the editor.\r\n";

class EditorRecoveries : public ProjectFileTest {
 protected:
  EditorRecoveries() {
    // The private folder (and its recovery files) is this test's own.
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    bundle.load(strings::bundlePath(std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data", 0));
    services.store = &store();
    services.transactions = &ctx.transactions();
    services.questions = &answers;
    services.workspace = &answers;
    services.strings = &bundle;
  }
  // A project of one section, `name` its external-file base name (what the program pokes
  // as the section's name), committed.
  void makeOne(const std::string& name = {}) {
    makeProject(path, 0, [&](ZEQPIO& s, int slot) {
      SectionDescription d = description("09 91 00", "Painting");
      std::memcpy(d.rest.data(), name.data(), std::min(name.size(), d.rest.size() - 1));
      SectionHandle h;
      ASSERT_EQ(s.addSectionWithText(slot, d, kStored, h, nullptr, nullptr), 0);
    });
    // What a check-out gives the editor, and what it saves after a line typed.
    int slot = 0;
    ASSERT_EQ(openLoaded(path, 1, slot), 0);
    ASSERT_EQ(store().checkOutText(live(slot), original), 0);
    store().closeProjectDiscarding(slot);
    saved = original + kSavedLine;
  }
  std::unique_ptr<ProjectDocumentController> openDocument() {
    auto doc = std::make_unique<ProjectDocumentController>(services);
    EXPECT_TRUE(doc->openDocumentFile(path));
    return doc;
  }
  // The one live section of the slot.
  SectionHandle live(int slot) {
    SectionHandle found = SectionHandle::none();
    forEachLiveSection(store(), slot, [&](SectionHandle h, const SectionEntry&) { found = h; });
    return found;
  }
  // The recovery file of the run on `h` as the editor names it: the project's path, and
  // the section's number from the name the program pokes, else the run's topic.
  std::string recoveryOf(SectionHandle h, const std::string& key) {
    std::string folder;
    EXPECT_EQ(recoveryFolder(folder), 0);
    (void)h;
    return recoveryPath(folder, path, key);
  }
  // What the editor does in a run on `h` up to its final save of `text`, and what the
  // program then does with the report: the check-in, and the note of the save.
  void editAndSave(SectionHandle h, const std::string& key, const std::string& text) {
    std::string dataPath;
    ASSERT_EQ(store().extractSectionToTempFile(h, dataPath, 0), 0);
    ASSERT_EQ(files::writeWholeFile(dataPath, text, files::kModeWrite | files::kModeCreate), 0);
    std::string error;
    ASSERT_TRUE(writeRecovery(recoveryOf(h, key), {path, key, 1'790'000'000, text}, error)) << error;
    const CheckInResult r = checkInSection(store(), ctx.transactions(), kCheckInSaveAndEnd, h, nullptr, RunPages{});
    ASSERT_EQ(r.rc, 0);
    ASSERT_TRUE(r.checkedIn);
    noteEditorSave(store(), h, text);
  }
  std::optional<std::string> kept(SectionHandle h, const std::string& key) {
    std::string error;
    const std::optional<Recovery> r = readRecovery(recoveryOf(h, key), path, key, error);
    EXPECT_TRUE(error.empty()) << error;
    return r ? std::optional<std::string>(r->text) : std::nullopt;
  }
  // The committed text of the project's live section, read by a store of its own.
  std::string textOnDisk() {
    ZEQPIO other;
    int s = 0;
    EXPECT_EQ(other.openProjectFile(path, 1, s), 0);
    EXPECT_EQ(other.loadProjectTables(s), 0);
    std::string text;
    SectionHandle found = SectionHandle::none();
    forEachLiveSection(other, s, [&](SectionHandle h, const SectionEntry&) { found = h; });
    EXPECT_EQ(other.checkOutText(found, text), 0);
    other.closeProjectDiscarding(s);
    return text;
  }

  testing_support::EnvGuard env{"XDG_RUNTIME_DIR"};
  std::string path = dir / "hospital.spp";
  std::string original, saved;
  strings::StringBundle bundle;
  Answers answers;
  DocumentServices services;
};

struct Key {
  const char* name;
  std::string pokedName;  // the entry's base name; empty: the key is the run's topic
  const char* section;    // the key's section part; null: the topic
};
const Key kKeys[] = {{"by the topic", "", nullptr}, {"by the poked number", "09 91 00 Painting", "09 91 00"}};

std::string keyOf(const Key& k, SectionHandle h) { return k.section ? k.section : formatHandle(h); }

// How the program's run goes on after the editor's save was checked in.
TEST_F(EditorRecoveries, ASavedTextsFileGoesOnlyOnceACommitHoldsItOrTheUserDiscardsIt) {
  enum class After { commit, newerTyping, closeWithoutSaving, closeCancelled, autoSave };
  struct Case {
    const char* name;
    After after;
    bool fileStays;
    bool onDisk;  // the committed project holds the saved text
  };
  const Case cases[] = {
      {"a commit", After::commit, false, true},
      {"newer typing, then a commit", After::newerTyping, true, true},
      {"a close without saving", After::closeWithoutSaving, false, false},
      {"a close the user cancels", After::closeCancelled, true, false},
      {"a project that auto-saves", After::autoSave, false, true},
  };
  for (const Key& k : kKeys) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ", " + c.name);
      makeOne(k.pokedName);
      auto doc = openDocument();
      ASSERT_NE(doc->slot, 0);
      const SectionHandle h = live(doc->slot);
      const std::string key = keyOf(k, h);
      if (c.after == After::autoSave) store().slot(doc->slot).autoSave = 1;
      editAndSave(h, key, saved);
      const std::string newer = saved + "\x01Typed after the save.\r\n";
      switch (c.after) {
        case After::commit: ASSERT_TRUE(doc->onProjectSave()); break;
        case After::newerTyping: {
          std::string error;
          ASSERT_TRUE(writeRecovery(recoveryOf(h, key), {path, key, 1'790'000'100, newer}, error)) << error;
          ASSERT_TRUE(doc->onProjectSave());
          break;
        }
        case After::closeWithoutSaving:
          answers.saveAnswer = SaveAnswer::No;
          ASSERT_TRUE(doc->onProjectClose());
          break;
        case After::closeCancelled:
          answers.saveAnswer = SaveAnswer::Cancel;
          ASSERT_FALSE(doc->onProjectClose());
          break;
        case After::autoSave: break;
      }
      EXPECT_EQ(kept(h, key).has_value(), c.fileStays);
      if (c.after == After::newerTyping) {
        EXPECT_EQ(kept(h, key), newer);
      }
      if (doc->slot != 0) {
        answers.saveAnswer = SaveAnswer::No;
        doc->onProjectClose();
      }
      EXPECT_EQ(textOnDisk() == saved, c.onDisk);
      removeRecovery(recoveryOf(h, key));
      files::removeFile(path);
      answers = Answers{};
    }
  }
}

// A commit that fails keeps the file: the saved text is still nowhere else.
TEST_F(EditorRecoveries, AFailedCommitKeepsTheFile) {
  makeOne();
  auto doc = openDocument();
  const SectionHandle h = live(doc->slot);
  const std::string key = formatHandle(h);
  editAndSave(h, key, saved);
  {
    TornWriteFault fault(1);
    EXPECT_FALSE(doc->onProjectSave());
  }
  EXPECT_EQ(kept(h, key), saved);
  if (doc->slot != 0) doc->onCloseDocument();
}

// The program killed after the editor's save, before a commit: the next open for writing
// offers the text back, naming the section, the time and the project.
TEST_F(EditorRecoveries, TheNextOpenOffersBackWhatTheProjectDoesNotHold) {
  struct Case {
    const char* name;
    bool lacking;     // the file holds a saved text the project lacks, else the project's own
    bool answer;      // Yes to the offer
    bool asked;       // the offer is made
    bool fileStays;   // until the next commit
    bool holdsAfter;  // the project in memory holds the file's text after the open
  };
  const Case cases[] = {
      {"a text the project lacks, taken", true, true, true, true, true},
      {"a text the project lacks, refused", true, false, true, false, false},
      {"the text the project holds", false, true, false, false, true},
  };
  for (const Key& k : kKeys) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ", " + c.name);
      makeOne(k.pokedName);
      // The slot and section the program had: the first one again.
      int slot = 0;
      ASSERT_EQ(openLoaded(path, 1, slot), 0);
      const SectionHandle h = live(slot);
      store().closeProjectDiscarding(slot);
      const std::string key = keyOf(k, h);
      const std::string text = c.lacking ? saved : original;
      std::string error;
      ASSERT_TRUE(writeRecovery(recoveryOf(h, key), {path, key, 1'790'000'000, text}, error)) << error;

      answers.yesNoAnswers = {c.answer};
      auto doc = openDocument();
      ASSERT_NE(doc->slot, 0);
      const std::vector<std::string> asked(answers.log.begin(), answers.log.end());
      if (c.asked) {
        ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(asked);
        EXPECT_NE(asked[0].find("09 91 00"), std::string::npos) << asked[0];
        EXPECT_NE(asked[0].find(path), std::string::npos) << asked[0];
        EXPECT_NE(asked[0].find("2026-"), std::string::npos) << asked[0];
      } else {
        EXPECT_TRUE(asked.empty()) << ::testing::PrintToString(asked);
      }
      std::string now;
      ASSERT_EQ(store().checkOutText(live(doc->slot), now), 0);
      EXPECT_EQ(now == text, c.holdsAfter);
      // Taken, it is a change of the project to save.
      EXPECT_EQ(doc->hasChangesToSave(), c.asked && c.answer);
      EXPECT_EQ(kept(h, key).has_value(), c.fileStays);
      // The commit that holds it removes the file.
      if (c.asked && c.answer) {
        ASSERT_TRUE(doc->onProjectSave());
        EXPECT_FALSE(kept(h, key).has_value());
        EXPECT_EQ(textOnDisk(), saved);
      }
      answers.saveAnswer = SaveAnswer::No;
      doc->onProjectClose();
      removeRecovery(recoveryOf(h, key));
      files::removeFile(path);
      answers = Answers{};
    }
  }
}

// Another project's file, and a project opened only for reading, are left alone.
TEST_F(EditorRecoveries, NothingIsOfferedForAnotherProjectOrAReadOnlyOpen) {
  makeOne();
  int slot = 0;
  ASSERT_EQ(openLoaded(path, 1, slot), 0);
  const SectionHandle h = live(slot);
  store().closeProjectDiscarding(slot);
  const std::string kSaved = saved;
  std::string folder, error;
  ASSERT_EQ(recoveryFolder(folder), 0);
  const std::string other = recoveryPath(folder, dir / "other.spp", formatHandle(h));
  ASSERT_TRUE(writeRecovery(other, {dir / "other.spp", formatHandle(h), 1, kSaved}, error)) << error;
  ASSERT_TRUE(writeRecovery(recoveryOf(h, formatHandle(h)), {path, formatHandle(h), 1, kSaved}, error)) << error;

  // Another program writes the project: this one opens it for reading only.
  ZEQPIO writer;
  int held = 0;
  ASSERT_EQ(writer.openProjectFile(path, 2, held), 0);
  {
    auto doc = std::make_unique<ProjectDocumentController>(services);
    doc->openDocumentFile(path);
    for (const std::string& line : answers.log) EXPECT_EQ(line.rfind("yesNo", 0), std::string::npos) << line;
    doc->onCloseDocument();
  }
  writer.closeProjectDiscarding(held);
  EXPECT_TRUE(kept(h, formatHandle(h)).has_value());

  // Opened for writing, only this project's own file is offered.
  answers = Answers{};
  answers.yesNoAnswers = {false};
  auto doc = openDocument();
  EXPECT_EQ(std::count_if(answers.log.begin(), answers.log.end(),
                          [](const std::string& l) { return l.rfind("yesNo", 0) == 0; }),
            1);
  EXPECT_TRUE(files::pathExists(other));
  doc->onCloseDocument();
  removeRecovery(other);
}

}  // namespace
}  // namespace zeq
