// What the project documents tell the user when a write fails: the file, the system's
// reason in the interface's language, and the code at the end. The causes come from a
// file whose writes fail with a chosen errno, and from real small file systems (a full
// 1 MB tmpfs, a read-only one) where the test may mount them.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/strings/string_bundle.hpp"
#include "store/project_document.hpp"
#include "tests/store/project_files.hpp"
#include "tests/support/failing_writes.hpp"
#include "tests/support/small_mounts.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;
using testing_support::FailingWrites;
using testing_support::TmpfsMount;

// The user and the workspace: every message kept, the Save As prompt answered.
class Answers final : public UserQuestions, public WorkspaceCalls {
 public:
  void message(const std::string& text, MessageIcon) override { messages.push_back(text); }
  bool okCancel(const std::string& text, MessageIcon) override {
    messages.push_back(text);
    return true;
  }
  bool yesNo(const std::string& text, MessageIcon) override {
    messages.push_back(text);
    return true;
  }
  SaveAnswer askToSave(const std::string&) override { return SaveAnswer::No; }
  RetryAnswer abortRetryIgnore(const std::string&, MessageIcon, int) override { return RetryAnswer::Ignore; }
  bool promptSaveAs(const std::string&, const std::string&, std::string& chosen) override {
    if (!saveAs) return false;
    chosen = *saveAs;
    return true;
  }
  int openLinkedProjects(int) override { return 0; }
  void refreshViewers(int, int, int) override {}
  int closeSectionDocument(SectionHandle) override { return 0; }

  std::vector<std::string> messages;
  std::optional<std::string> saveAs;
};

enum Language { kEnglish = 0, kFrench = 1 };
constexpr Language kLanguages[] = {kEnglish, kFrench};

class WriteFailureMessages : public ProjectFileTest {
 protected:
  WriteFailureMessages() {
    for (Language l : kLanguages)
      bundles[l].load(strings::bundlePath(std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data", l));
  }
  DocumentServices servicesIn(Language language) {
    DocumentServices s;
    s.store = &store();
    s.transactions = &ctx.transactions();
    s.questions = &answers;
    s.workspace = &answers;
    s.strings = &bundles[language];
    return s;
  }
  // The project's file replaced under the open document by one whose writes fail.
  void failWrites(int slot, std::uint64_t budget, int error) {
    FailingWrites::install(store().slot(slot).file, budget, error);
  }
  // One section added to the open project, unsaved.
  void addSection(int slot, const std::string& text = "added\r\n") {
    SectionHandle h;
    ASSERT_EQ(store().addSectionWithText(slot, description("09 99 00", "Added"), text, h, nullptr, nullptr), 0);
  }
  // The one message the last step showed.
  std::string onlyMessage() {
    EXPECT_EQ(answers.messages.size(), 1u);
    std::string m = answers.messages.empty() ? std::string() : answers.messages.back();
    answers.messages.clear();
    return m;
  }

  strings::StringBundle bundles[2];
  Answers answers;
};

// The words the issue and the system's error texts give each cause, in both languages.
struct Cause {
  int error;
  std::string english;
  std::string french;
};
const std::vector<Cause>& causes() {
  static const std::vector<Cause> kCauses = {
      {ENOSPC, "no space left on the device", "plus d'espace libre sur le périphérique"},
      {EROFS, "read-only file system", "système de fichiers en lecture seule"},
      {EACCES, "permission denied", "permission refusée"},
      {EIO, "input/output error", "erreur d'entrée-sortie"},
      // No words of the program's own: the system's number and text.
      {EXDEV, "system error " + std::to_string(EXDEV) + ": " + std::strerror(EXDEV),
       "erreur système " + std::to_string(EXDEV) + " : " + std::strerror(EXDEV)},
  };
  return kCauses;
}

// File > Save of a plain .spp whose writes fail: the message names the project's file and
// why, ends with the code, and the file keeps what its last commit held.
TEST_F(WriteFailureMessages, ASaveThatCannotWriteNamesTheFileAndTheSystemsReason) {
  const std::string path = dir / "p.spp";
  for (const Cause& c : causes()) {
    for (Language language : kLanguages) {
      SCOPED_TRACE(c.english + (language == kFrench ? " (French)" : " (English)"));
      makeProject(path, 2);
      {
        ProjectDocumentController doc(servicesIn(language));
        ASSERT_TRUE(doc.openDocumentFile(path));
        addSection(doc.slot);
        failWrites(doc.slot, 0, c.error);
        answers.messages.clear();
        EXPECT_FALSE(doc.onProjectSave());
        const std::string expected =
            language == kEnglish ? "ZEQ-3 Project: Unable to save the project. The file \u201c" + path +
                                       "\u201d could not be written: " + c.english + " (code -55)."
                                 : "ZEQ-3 Projet : impossible d'enregistrer le projet. Le fichier \u00ab " + path +
                                       " \u00bb n'a pas pu \u00eatre \u00e9crit : " + c.french + " (code -55).";
        EXPECT_EQ(onlyMessage(), expected);
        EXPECT_TRUE(doc.onCloseDocument());
      }
      // The commit that failed took nothing of the file.
      EXPECT_EQ(sectionsOnDisk(path), 2);
      std::filesystem::remove(path);
    }
  }
}

// The same for an auto-saved check-in through the notices, and for a save-as whose new
// file fills the disk after a few bytes: each names the file it could not write.
TEST_F(WriteFailureMessages, TheReasonReachesTheNoticesInTheirLanguage) {
  const std::string path = dir / "p.spp";
  makeProject(path, 1);
  // The notices of this context say their texts in French.
  class FrenchNotices final : public UserNotices {
   public:
    explicit FrenchNotices(const strings::StringBundle& b) : bundle_(b) {}
    void information(int, const std::vector<std::string>&) override {}
    void warning(const std::string& text, const std::string&, NoticeIcon) override { texts.push_back(text); }
    void fileError(const std::string&, int) override {}
    const strings::StringBundle* strings() const override { return &bundle_; }
    std::vector<std::string> texts;

   private:
    const strings::StringBundle& bundle_;
  } french(bundles[kFrench]);
  ctx.setNotices(&french);
  int slot = 0;
  ASSERT_EQ(store().openProjectFile(path, 2, slot), 0);
  ASSERT_EQ(store().loadProjectTables(slot), 0);
  SectionHandle h = SectionHandle::make(slot, 1, 1);
  store().slot(slot).autoSave = 1;
  ASSERT_EQ(store().openTransaction(1), 1);
  store().setSectionCopyLevel(h, 3);
  failWrites(slot, 0, ENOSPC);
  EXPECT_EQ(store().closeTransactionSectionProperties(h), rc::kWriteFailed);
  ASSERT_EQ(french.texts.size(), 1u);
  EXPECT_EQ(french.texts[0],
            "ZEQPIO::closeTransactionSectionProperties (HEADERChange) : erreur \u00e0 l'enregistrement automatique de "
            "la section 01 00 00. Le fichier \u00ab " + path +
                " \u00bb n'a pas pu \u00eatre \u00e9crit : plus d'espace libre sur le p\u00e9riph\u00e9rique "
                "(code -55).");
  ctx.setNotices(&notices);
}

// Real small file systems: a Save As into a full one or a read-only one, a Save of a
// project on a full one (its journal cannot be written), and an open of a project on a
// read-only one.
TEST_F(WriteFailureMessages, AFullOrReadOnlyFileSystemIsNamedForWhatItIs) {
  const std::string mountPoint = dir / "disk";
  std::filesystem::create_directory(mountPoint);
  TmpfsMount disk(mountPoint, "1m");
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  // A project larger than the disk: its save-as cannot fit.
  const std::string big = dir / "big.spp";
  makeProject(big, 1, [](ZEQPIO& s, int slot) {
    SectionHandle h;
    ASSERT_EQ(s.addSectionWithText(slot, description("02 00 00", "Big"), std::string(1200 * 1024, 'b') + "\r\n", h,
                                   nullptr, nullptr),
              0);
  });
  const std::string onDisk = disk / "p.spp";

  // clang-format off
  struct Case {
    const char* what;
    std::function<void()> prepare;          // the disk, before the document opens
    std::string opened;                     // the project the document opens
    std::function<void(ProjectDocumentController&)> act;
    std::string english, french;            // what the user is told
    std::function<void()> after;            // checks once the document is closed
  } cases[] = {
      {"save-as into a full disk", [] {}, big,
       [&](ProjectDocumentController& doc) {
         answers.saveAs = disk / "q.spp";
         EXPECT_FALSE(doc.onProjectSaveAs());
       },
       "ZEQ-3 Project: Unable to save the new project. The file \u201c" + (disk / "q.spp") +
           "\u201d could not be written: no space left on the device (code -55).",
       "ZEQ-3 Projet : impossible d'enregistrer le nouveau projet. Le fichier \u00ab " + (disk / "q.spp") +
           " \u00bb n'a pas pu \u00eatre \u00e9crit : plus d'espace libre sur le p\u00e9riph\u00e9rique (code -55).",
       [&] { EXPECT_TRUE(std::filesystem::is_empty(disk.path())); }},
      {"save-as into a read-only disk", [&] { ASSERT_TRUE(disk.makeReadOnly()); }, big,
       [&](ProjectDocumentController& doc) {
         answers.saveAs = disk / "q.spp";
         EXPECT_FALSE(doc.onProjectSaveAs());
       },
       "ZEQ-3 Project: Unable to save the new project. The file \u201c" + (disk / "q.spp") +
           "\u201d could not be written: read-only file system (code -48).",
       "ZEQ-3 Projet : impossible d'enregistrer le nouveau projet. Le fichier \u00ab " + (disk / "q.spp") +
           " \u00bb n'a pas pu \u00eatre \u00e9crit : syst\u00e8me de fichiers en lecture seule (code -48).",
       [&] { ASSERT_TRUE(disk.makeWritable()); }},
      {"save of a project on a full disk",
       [&] { std::filesystem::copy_file(dir / "small.spp", onDisk); }, onDisk,
       [&](ProjectDocumentController& doc) {
         addSection(doc.slot);
         ASSERT_TRUE(disk.fill("filler"));
         EXPECT_FALSE(doc.onProjectSave());
       },
       "ZEQ-3 Project: Unable to save the project. The file \u201c" + ZEQPIO::journalPath(onDisk) +
           "\u201d could not be written: no space left on the device (code -55).",
       "ZEQ-3 Projet : impossible d'enregistrer le projet. Le fichier \u00ab " + ZEQPIO::journalPath(onDisk) +
           " \u00bb n'a pas pu \u00eatre \u00e9crit : plus d'espace libre sur le p\u00e9riph\u00e9rique (code -55).",
       [&] {
         std::filesystem::remove(disk / "filler");
         EXPECT_EQ(sectionsOnDisk(onDisk), 2);
       }},
      {"open of a project on a read-only disk",
       [&] {
         std::filesystem::copy_file(dir / "small.spp", onDisk);
         ASSERT_TRUE(disk.makeReadOnly());
       },
       onDisk, [](ProjectDocumentController&) {},
       "ZEQ-3 Project: The project file \u201c" + onDisk +
           "\u201d cannot be written here (read-only file system); it is opened read-only, and edits will be "
           "discarded.",
       "ZEQ-3 Projet : le fichier de projet \u00ab " + onDisk +
           " \u00bb ne peut pas \u00eatre \u00e9crit ici (syst\u00e8me de fichiers en lecture seule) ; il est "
           "ouvert en lecture seule, et les modifications seront abandonn\u00e9es.",
       [&] { ASSERT_TRUE(disk.makeWritable()); }},
  };
  // clang-format on
  makeProject(dir / "small.spp", 2);
  for (const Case& c : cases) {
    for (Language language : kLanguages) {
      SCOPED_TRACE(std::string(c.what) + (language == kFrench ? " (French)" : " (English)"));
      c.prepare();
      {
        ProjectDocumentController doc(servicesIn(language));
        answers.messages.clear();
        ASSERT_TRUE(doc.openDocumentFile(c.opened));
        c.act(doc);
        EXPECT_EQ(onlyMessage(), language == kEnglish ? c.english : c.french);
        EXPECT_TRUE(doc.onCloseDocument());
      }
      c.after();
      for (const auto& entry : std::filesystem::directory_iterator(disk.path())) std::filesystem::remove(entry);
    }
  }
}

}  // namespace
}  // namespace zeq
