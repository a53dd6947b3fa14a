// The project documents over the real store on temporary files: which store results
// become which messages, what the user is asked and in which order, and which files a
// save may touch.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/registry/registry.hpp"
#include "store/old_project_import.hpp"
#include "store/project_document.hpp"
#include "store/settings_store.hpp"
#include "tests/platform/bounded_call.hpp"
#include "tests/store/fake_environment.hpp"
#include "tests/store/project_files.hpp"
#include "tests/support/child_process.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// The user, the workspace and the project view at once, recording every call in order.
class Script final : public UserQuestions, public WorkspaceCalls, public ProjectViewFields {
 public:
  // The icon's letter is part of the recorded line, so a test that compares the log also checks
  // the severity. okCancel and yesNo leave the icon out, which makes their lines independent of
  // it.
  void message(const std::string& text, MessageIcon icon) override {
    log.push_back(std::string("message ") + iconLetter(icon) + " " + text);
  }
  bool okCancel(const std::string& text, MessageIcon) override {
    log.push_back("okCancel " + text);
    return okAnswer;
  }
  bool yesNo(const std::string& text, MessageIcon) override {
    log.push_back("yesNo " + text);
    return okAnswer;
  }
  // An empty queue answers Cancel, the reply that keeps the project open. A question the test did
  // not expect therefore shows twice: as an extra log line and as a close that did not happen.
  SaveAnswer askToSave(const std::string& name) override {
    log.push_back("ask " + name);
    if (saveAnswers.empty()) return SaveAnswer::Cancel;
    SaveAnswer a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }
  RetryAnswer abortRetryIgnore(const std::string& text, MessageIcon icon, int defaultButton) override {
    // The default button goes into the line next to the icon, as in "ari Q2 ...", so a change of
    // the preselected answer fails the tests too.
    log.push_back(std::string("ari ") + iconLetter(icon) + std::to_string(defaultButton) + " " + text);
    if (retryAnswers.empty()) return RetryAnswer::Abort;
    RetryAnswer a = retryAnswers.front();
    retryAnswers.pop_front();
    return a;
  }
  bool promptSaveAs(const std::string& proposed, const std::string& extension, std::string& chosen) override {
    log.push_back("prompt " + proposed + " " + extension);
    // An empty optional in the queue is a prompt the user cancels and is used up; an empty queue
    // also cancels but removes nothing. In both cases the chosen name is left as the caller had
    // it.
    if (promptAnswers.empty() || !promptAnswers.front()) {
      if (!promptAnswers.empty()) promptAnswers.pop_front();
      return false;
    }
    chosen = *promptAnswers.front();
    promptAnswers.pop_front();
    return true;
  }

  int openLinkedProjects(int slot) override {
    log.push_back("linked " + std::to_string(slot));
    return 0;
  }
  void refreshViewers(int slot, int keepScroll, int mode) override {
    log.push_back("refresh " + std::to_string(slot) + " " + std::to_string(keepScroll) + " " + std::to_string(mode));
  }
  // Only records the call and does not end the editing run in the store. A section therefore stays
  // registered as open, and a second walk over the project logs it again; several expected logs
  // count on that.
  int closeSectionDocument(SectionHandle handle) override {
    log.push_back("closeSection " + formatHandle(handle));
    return 0;
  }

  int viewerSlot() const override { return viewSlot; }
  // Remembers the slot besides logging it, so a test can check where the view ends up after a save
  // has moved the project to another slot.
  void setViewerSlot(int slot) override {
    log.push_back("viewerSlot " + std::to_string(slot));
    viewSlot = slot;
  }

  static char iconLetter(MessageIcon icon) {
    // Each icon has its own case and there is no default, so that compilers which check enum
    // switches can point out a new icon. The '?' is reached only by a value outside the
    // enumeration.
    switch (icon) {
      case MessageIcon::Information: return 'I';
      case MessageIcon::Warning: return 'W';
      case MessageIcon::Question: return 'Q';
      case MessageIcon::Error: return 'E';
    }
    return '?';
  }

  std::vector<std::string> log;
  std::deque<SaveAnswer> saveAnswers;
  std::deque<RetryAnswer> retryAnswers;
  // One entry per expected prompt: a path to choose or nullopt to cancel. Assigning a new list in
  // a loop also drops answers an earlier round did not use.
  std::deque<std::optional<std::string>> promptAnswers;
  bool okAnswer = true;
  int viewSlot = 0;
};

using Log = std::vector<std::string>;

// Makes the project's header read-only in its closing commit.
void markReadOnly(ZEQPIO& s, int slot) {
  // Passed to makeProject, which lets a test file be born read-only. The dirty mark is needed so
  // that the changed header is written at all.
  s.slot(slot).header->readOnly = 1;
  s.slot(slot).headerDirty = 1;
  s.slot(slot).writeAllowed = 1;  // for this one commit
}

// Starts with the prefix Script puts before a warning, because the constant is compared with log
// lines and not with the bare text.
constexpr const char* kTooMany = "message W ERROR: Too many projects open (maximum is 8).";

class ProjectDocumentTest : public ProjectFileTest {
 protected:
  // Joins real parts with scripted ones: store, settings and transactions are the real objects,
  // while questions and workspace calls both go to the one script, so their common order can be
  // checked. The project view is not attached here; tests that need it call setProjectView
  // themselves.
  ProjectDocumentTest() {
    sysio.setStore(&store());
    sysio.prefs.setDefaults(dir.path() + "/");
    // The folder ends in a slash because the save prompt puts the project's title straight behind
    // it: "last/" and "Plan" give "last/Plan".
    sysio.prefs.SaveFilePath.assign(dir.path() + "/");
    bundle.load(strings::bundlePath(std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data", 0));
    services.store = &store();
    services.sysio = &sysio;
    services.transactions = &ctx.transactions();
    services.questions = &script;
    services.workspace = &script;
    services.strings = &bundle;
  }

  // One unsaved section change in the document's project.
  void addSection(int slot, const std::string& number = "09 99 00") {
    // The handle of the new section is not needed by the callers. What counts is the effect: the
    // project then has unsaved section changes, which getProjectChangeState reports as 2, while
    // the file still holds the old count.
    SectionHandle h;
    ASSERT_EQ(store().addSectionWithText(slot, description(number, "Added"), "added\r\n", h, nullptr, nullptr), 0);
  }
  int slotsInUse() {
    int n = 0;
    // checkSlot returns 0 for a slot in use. Numbering starts at 1, since 0 is a document's mark
    // for having no slot. Tests use the sum to show that a failed open or a close left none
    // behind.
    for (int s = 1; s <= ZEQPIO::kSlots; ++s) n += store().checkSlot(s) == 0;
    return n;
  }
  // The committed section count of a project file, read in a store of its own.
  int sectionsOnDisk(const std::string& path) {
    // A second store sees only what was committed; asking the fixture's store would count sections
    // that exist in memory alone. Negative results keep failures apart from an empty project: -1
    // when the file does not open, -2 when its tables do not load.
    ZEQPIO other;
    int s = 0;
    if (other.openProjectFile(path, 1, s) != 0) return -1;
    if (other.loadProjectTables(s) != 0) return -2;
    // Refers to data owned by the slot, so the counting has to be finished before the slot is
    // closed below. Divisions are numbered from 1 and stored from index 0.
    const DivisionTable& t = *other.slot(s).divisions;
    int n = 0;
    for (int d = 1; d <= t.count; ++d) n += t.records[d - 1]->count;
    other.closeProjectDiscarding(s);
    return n;
  }

  // Has to stay above sysio, as does env, because members are initialised in the order of their
  // declaration and sysio is built from both.
  registry::Store registryStore{dir / "registry", true};
  testing_support::FakeEnvironment env;
  SYSIO sysio{registryStore, nullptr, notices, env};
  strings::StringBundle bundle;
  Script script;
  DocumentServices services;
};

// ---- New and open ----

TEST_F(ProjectDocumentTest, NewAndOpenWithEightProjectsOpenTakeNoSlot) {
  const std::string path = dir / "p.spp";
  makeProject(path, 1);
  std::vector<int> held(ZEQPIO::kSlots);
  // Occupies each slot before a document is tried, so creating, opening and importing all meet a
  // full store. The import reports this with its own wording and error -19 instead of the general
  // message.
  for (int& s : held) ASSERT_EQ(store().createProjectSlot(0, s, 0, 0, "", true), 0);

  struct Case {
    const char* what;
    bool imported;
    std::function<bool(ProjectDocumentController&)> run;
    Log expected;
  } cases[] = {
      {"new", false, [](auto& d) { return d.newDocument(); }, {kTooMany}},
      {"open", false, [&](auto& d) { return d.openDocumentFile(path); }, {kTooMany}},
      {"import",
       true,
       [&](auto& d) { return d.openDocumentFile(path); },
       {"message W Create ZEQ-2 Project: Unable to initialise a new project; error=-19."}},
  };
  for (const auto& c : cases) {
    script.log.clear();
    std::unique_ptr<ProjectDocumentController> doc = c.imported ? std::make_unique<ImportedProjectDocument>(services)
                                                                : std::make_unique<ProjectDocumentController>(services);
    EXPECT_FALSE(c.run(*doc)) << c.what;
    // Slot 0 is what protects the other projects: the close that follows must not act on a slot
    // the document did not get.
    EXPECT_EQ(doc->slot, 0) << c.what;
    // The framework closes the failed document: nothing more may reach the store or the user.
    EXPECT_TRUE(doc->onCloseDocument()) << c.what;
    // Compared only after the close, so a message or workspace call made by closing the failed
    // document would show as an extra line.
    EXPECT_EQ(script.log, c.expected) << c.what;
    EXPECT_EQ(slotsInUse(), ZEQPIO::kSlots) << c.what;
    EXPECT_TRUE(doc->pathName().empty()) << c.what;
  }
}

TEST_F(ProjectDocumentTest, ANewProjectTakesTheNewProjectPreferences) {
  registry::Value margins;
  margins.type = registry::Type::String;
  margins.text = "030,031,032,033";
  ASSERT_EQ(registryStore.set(kProjectDefaultsSection, "ProjectBM", margins), 0);
  // Language and header layout come from these preferences in both cases. Only the margins depend
  // on whether saved properties are used: 25 each from the built-in settings, or 30 to 33 from the
  // registry value above.
  sysio.prefs.DefaultNewProjectLanguage = 1;
  sysio.prefs.DefaultNewProjectHeaderLayout = 2;
  struct Case {
    int saved;
    std::array<std::uint16_t, 4> margins;
  } cases[] = {{0, {25, 25, 25, 25}}, {1, {30, 31, 32, 33}}};
  for (const auto& c : cases) {
    sysio.prefs.OpenProjectWithSavedProperties = c.saved;
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.newDocument()) << c.saved;
    const ProjectHeader& h = *store().slot(doc.slot).header;
    EXPECT_EQ(h.kind, ProjectDocumentController::kCurrentProject);
    EXPECT_EQ(h.language, 1) << c.saved;
    EXPECT_EQ(h.defaultHeaderLayout, 2) << c.saved;
    EXPECT_EQ(h.margins, c.margins) << c.saved;
    // A scratch project has no file the user chose, which is why its first save prompts for a
    // name. Filling in preferences does not count as a change by the user.
    EXPECT_TRUE(store().slot(doc.slot).scratch);
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.onCloseDocument());
  }
  EXPECT_EQ(script.log, Log{});
}

TEST_F(ProjectDocumentTest, OpenShowsTheStoreResultAndOpensOnlyWhatItCan) {
  // Each round damages a copy of one sound file and opens it. The damaged division chain still
  // opens but has no "linked" line: projects linked to it are not opened from partly read data. A
  // failed load must also leave the document at slot 0.
  const std::string path = dir / "p.spp";
  makeProject(path, 1);
  const auto good = readBytes(path);
  // clang-format off
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    bool writerElsewhere;
    bool opened;
    Log expected;  // "linked" is completed with the slot
  } cases[] = {
      {"sound file", {}, false, true, {"linked"}},
      {"writer elsewhere: opened read-only", {}, true, true,
       {"message W ZEQ-3 Project: Another program has the project file \u201c" + path +
            "\u201d open for writing; it is opened read-only here, and edits will be discarded.",
        "linked"}},
      {"newer version", [](auto& b) { b[4] = ProjectHeader::kVersion + 1; }, false, false,
       {"message W ERROR:\tUnable to open this project file as it was created in a newer version of "
        "ZEQ-Edit.\n\tPlease upgrade your version of ZEQ-Edit and try again."}},
      {"damaged division chain", [](auto& b) { putU16(b, 1648 + 22, 65); }, false, true,
       {"message W ZEQ-3 Project: Errors were detected while reading \u201c" + path +
        "\u201d: some of its division blocks are damaged or cut short; only the divisions before them are "
        "shown; the latest edits may be unavailable."}},
      {"damaged event chain: the load frees the slot", [](auto& b) { b[672] = 'X'; }, false, false,
       {"message W ZEQ-3 Project: Unable to load the project file \u201c" + path +
        "\u201d: its event blocks are damaged; error=-31."}},
      {"bad magic", [](auto& b) { b[0] = 'X'; }, false, false,
       {"message W ZEQ-3 Project: Unable to open the project file \u201c" + path +
        "\u201d: it is not a project file (it has no project header); error=-31."}},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto bytes = good;
    if (c.damage) c.damage(bytes);
    writeBytes(path, bytes);
    int writer = 0;
    if (c.writerElsewhere) {
      // Opened before the document so that the writer is there first; the document must then
      // settle for a read-only slot on the same file.
      ASSERT_EQ(store().openProjectFile(path, 2, writer), 0) << c.what;
    }
    script.log.clear();
    ProjectDocumentController doc(services);
    EXPECT_EQ(doc.openDocumentFile(path), c.opened) << c.what;
    Log expected = c.expected;
    // The slot number is known only after the open, so it is added to the expected line here. A
    // failed open has no "linked" line and needs no change.
    for (auto& line : expected)
      if (line == "linked") line += " " + std::to_string(doc.slot);
    EXPECT_EQ(script.log, expected) << c.what;
    if (c.opened) {
      EXPECT_NE(doc.slot, 0) << c.what;
      EXPECT_EQ(doc.pathName(), path) << c.what;
      EXPECT_EQ(doc.title(), "p.spp") << c.what;
      // Tests the writer case only: with a writer elsewhere the slot must not be writable. In the
      // other rounds the second half is false and the check passes by itself.
      EXPECT_FALSE(store().isWritable(doc.slot) && c.writerElsewhere) << c.what;
    } else {
      EXPECT_EQ(doc.slot, 0) << c.what;
    }
    EXPECT_TRUE(doc.onCloseDocument()) << c.what;
    // The writer's slot belongs to the test and not to the document, so closing the document does
    // not free it. It has to go before the count of used slots can be 0.
    if (writer) store().closeProjectDiscarding(writer);
    EXPECT_EQ(slotsInUse(), 0) << c.what;
  }
}

// Whatever a file is instead of a project, the message names it and says what is wrong
// with it in the interface's language, the code at its end; a file cut short inside its
// first blocks opens read-only with a warning, one cut inside a record opens with one.
TEST_F(ProjectDocumentTest, ADamagedOrForeignFileIsNamedWithWhatIsWrongWithIt) {
  const std::string path = dir / "p.spp";
  makeProject(path, 2);
  const auto good = readBytes(path);
  // A fixed formula gives the same bytes on each run. The length is well above the 672 bytes of a
  // header, so the refusal comes from the content (-31) and not from the size (-54).
  std::vector<std::uint8_t> garbage(5000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // A picture: the signature and the first chunk of a PNG file, then its data.
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  png.resize(2400, 0x5A);
  // Takes the first n bytes of the sound file. The lengths walk through its parts: 300 ends inside
  // the header, 672 exactly behind it, 1000 inside the event block, 20000 and 34799 inside the
  // first division block, and 20 bytes off the end hit the last record.
  const auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  // clang-format off
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool opened;
    bool writable;
    const char* english;  // the message after the file's name: "%2; error=%3." or the warning
    const char* french;
  } cases[] = {
      {"garbage", garbage, false, false,
       "Unable to open the project file \u201c%1\u201d: it is not a project file (it has no project header); error=-31.",
       "impossible d'ouvrir le fichier de projet \u00ab %1 \u00bb : ce n'est pas un fichier de projet (il n'a pas "
       "d'en-t\u00eate de projet) ; erreur=-31."},
      {"empty", {}, false, false,
       "Unable to open the project file \u201c%1\u201d: it is not a project file (it is empty); error=-54.",
       "impossible d'ouvrir le fichier de projet \u00ab %1 \u00bb : ce n'est pas un fichier de projet (il est vide) ; "
       "erreur=-54."},
      {"a PNG picture", png, false, false,
       "Unable to open the project file \u201c%1\u201d: it is not a project file (it has no project header); error=-31.",
       "impossible d'ouvrir le fichier de projet \u00ab %1 \u00bb : ce n'est pas un fichier de projet (il n'a pas "
       "d'en-t\u00eate de projet) ; erreur=-31."},
      {"cut inside the header", cut(300), false, false,
       "Unable to open the project file \u201c%1\u201d: it is not a project file (it is shorter than a project header); "
       "error=-54.",
       "impossible d'ouvrir le fichier de projet \u00ab %1 \u00bb : ce n'est pas un fichier de projet (il est plus "
       "court qu'un en-t\u00eate de projet) ; erreur=-54."},
      {"cut just after the header", cut(672), true, false,
       "The project file \u201c%1\u201d holds nothing behind its project header: it is an empty project written by an "
       "earlier version, or a file cut short just after its header. It is opened read-only so that nothing is written "
       "over it; Save As makes a new project of it.",
       "le fichier de projet \u00ab %1 \u00bb ne contient rien apr\u00e8s son en-t\u00eate de projet : c'est un "
       "projet vide \u00e9crit par une version ant\u00e9rieure, ou un fichier tronqu\u00e9 juste apr\u00e8s son "
       "en-t\u00eate. Il est ouvert en lecture seule pour que rien ne soit \u00e9crit par-dessus ; Enregistrer sous "
       "en fait un nouveau projet."},
      {"cut inside the event block", cut(1000), true, false,
       "The project file \u201c%1\u201d is cut short inside its first blocks (it is 1000 bytes long): the sections it "
       "held are lost, and it shows as an empty project. It is opened read-only so that nothing is written over it; "
       "Save As makes a new project of it.",
       "le fichier de projet \u00ab %1 \u00bb est tronqu\u00e9 dans ses premiers blocs (il fait 1000 octets) : les "
       "sections qu'il contenait sont perdues, et il s'affiche comme un projet vide. Il est ouvert en lecture seule "
       "pour que rien ne soit \u00e9crit par-dessus ; Enregistrer sous en fait un nouveau projet."},
      {"cut just before the end of the first division block", cut(34799), true, false,
       "The project file \u201c%1\u201d is cut short inside its first blocks (it is 34799 bytes long): the sections it "
       "held are lost, and it shows as an empty project. It is opened read-only so that nothing is written over it; "
       "Save As makes a new project of it.",
       "le fichier de projet \u00ab %1 \u00bb est tronqu\u00e9 dans ses premiers blocs (il fait 34799 octets) : les "
       "sections qu'il contenait sont perdues, et il s'affiche comme un projet vide. Il est ouvert en lecture seule "
       "pour que rien ne soit \u00e9crit par-dessus ; Enregistrer sous en fait un nouveau projet."},
      {"cut inside the first division block", cut(20000), true, false,
       "The project file \u201c%1\u201d is cut short inside its first blocks (it is 20000 bytes long): the sections it "
       "held are lost, and it shows as an empty project. It is opened read-only so that nothing is written over it; "
       "Save As makes a new project of it.",
       "le fichier de projet \u00ab %1 \u00bb est tronqu\u00e9 dans ses premiers blocs (il fait 20000 octets) : les "
       "sections qu'il contenait sont perdues, et il s'affiche comme un projet vide. Il est ouvert en lecture seule "
       "pour que rien ne soit \u00e9crit par-dessus ; Enregistrer sous en fait un nouveau projet."},
      {"cut inside the last record", cut(good.size() - 20), true, true,
       "Errors were detected while reading \u201c%1\u201d: the stored text of some of its sections is damaged or cut "
       "short; those sections are listed but cannot be opened; the latest edits may be unavailable.",
       "des erreurs ont \u00e9t\u00e9 d\u00e9tect\u00e9es \u00e0 la lecture de \u00ab %1 \u00bb : le texte "
       "enregistr\u00e9 de certaines de ses sections est endommag\u00e9 ou tronqu\u00e9 ; ces sections sont "
       "list\u00e9es mais ne peuvent pas \u00eatre ouvertes ; les derni\u00e8res modifications peuvent manquer."},
  };
  // clang-format on
  strings::StringBundle french;
  ASSERT_EQ(french.load(strings::bundlePath(std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data", 1)), 0);
  for (const auto& c : cases) {
    for (const bool inFrench : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inFrench ? " (French)" : ""));
      writeBytes(path, c.bytes);
      // The copy shares the store, settings and script with the fixture through its pointers; only
      // the strings are swapped, so the French round differs from the English one in nothing but
      // language.
      DocumentServices in = services;
      if (inFrench) in.strings = &french;
      script.log.clear();
      ProjectDocumentController doc(in);
      EXPECT_EQ(doc.openDocumentFile(path), c.opened);
      const std::string message = strings::substitute(inFrench ? c.french : c.english, {path});
      const std::string expected =
          std::string("message W ") + (inFrench ? "ZEQ-3 Projet : " : "ZEQ-3 Project: ") + message;
      ASSERT_FALSE(script.log.empty());
      // Only the first line is compared, because a file that does open may be followed by
      // workspace calls. The assertion above keeps the index valid when no message was given.
      EXPECT_EQ(script.log[0], expected);
      EXPECT_EQ(doc.slot != 0, c.opened);
      if (c.opened) {
        EXPECT_EQ(store().isWritable(doc.slot), c.writable);
        // Among the files that open, being held as damaged and being read-only go together here. A
        // file cut inside its last record lost only one section's text, so it stays writable and
        // just gets a warning.
        EXPECT_EQ(doc.openedDamaged(), !c.writable);
      }
      EXPECT_TRUE(doc.onCloseDocument());
      EXPECT_EQ(slotsInUse(), 0);
      // Neither the open nor the close wrote anything.
      EXPECT_EQ(readBytes(path), c.bytes);
    }
  }
}

// A file cut short inside its first blocks is held read-only: File Save goes to the Save
// As prompt, and no save, commit or close writes over it.
TEST_F(ProjectDocumentTest, AFileCutInsideItsFirstBlocksIsNeverWrittenOver) {
  const std::string path = dir / "p.spp";
  makeProject(path, 2);
  auto bytes = readBytes(path);
  // Ends inside the first division block, which is the kind of damage that opens as an empty
  // project. Saving that empty state over the file would destroy what is still in it.
  bytes.resize(20000);
  writeBytes(path, bytes);
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.openDocumentFile(path));
  ASSERT_TRUE(doc.openedDamaged());
  EXPECT_FALSE(store().isWritable(doc.slot));
  EXPECT_FALSE(doc.hasChangesToSave());

  // Save: the prompt, cancelled; then the prompt given the damaged file's own name.
  script.log.clear();
  // Two answers for the two saves below: the first prompt is cancelled, the second names the
  // damaged file itself. Neither may change a byte, though the user picked that name.
  script.promptAnswers = {std::nullopt, path};
  EXPECT_FALSE(doc.onProjectSave());
  EXPECT_EQ(script.log, (Log{"prompt " + path + " .spp"}));
  doc.onProjectSave();
  EXPECT_EQ(readBytes(path), bytes);

  // Save As to a new file: the new project is whole, the damaged file stays as it was.
  const std::string rescued = dir / "rescued.spp";
  script.promptAnswers = {rescued};
  EXPECT_TRUE(doc.onProjectSaveAs());
  EXPECT_EQ(doc.pathName(), rescued);
  // The new project has no sections because the damaged file showed none; Save As gives a sound
  // file to work in and does not bring lost sections back.
  EXPECT_EQ(sectionsOnDisk(rescued), 0);
  EXPECT_EQ(readBytes(path), bytes);
  EXPECT_TRUE(store().isWritable(doc.slot));
  EXPECT_TRUE(doc.onProjectClose());
  EXPECT_EQ(readBytes(path), bytes);
}

// The window's modified mark (hasChangesToSave) and the save question agree after every
// kind of change a command makes to the project, and after its save.
TEST_F(ProjectDocumentTest, TheModifiedMarkSaysWhatTheSaveQuestionWillAsk) {
  const std::string path = dir / "p.spp";
  struct Case {
    const char* what;
    std::function<void(ZEQPIO&, int, ProjectDocumentController&)> change;
    bool changed;
  } cases[] = {
      {"nothing", {}, false},
      {"a section added (import, list of contents)", [&](ZEQPIO&, int slot, auto&) { addSection(slot); }, true},
      {"a section retired",
       [](ZEQPIO& st, int slot, auto&) {
         // The date stamp has to lie between opening and closing the transaction. Closing it is
         // what turns the stamp into a project change, or, with autoSave set as in the next case,
         // commits it at once so that nothing is left to save.
         st.openTransaction(15);
         st.stampSectionDate(SectionHandle::make(slot, 1, 1));
         st.closeTransactionSectionProperties(SectionHandle::make(slot, 1, 1));
       },
       true},
      {"a section retired and auto-saved",
       [](ZEQPIO& st, int slot, auto&) {
         st.slot(slot).autoSave = 1;
         st.openTransaction(15);
         st.stampSectionDate(SectionHandle::make(slot, 1, 1));
         st.closeTransactionSectionProperties(SectionHandle::make(slot, 1, 1));
       },
       false},
      {"a new version checked in (upper-case titles)",
       [](ZEQPIO& st, int slot, auto&) {
         const SectionHandle h = SectionHandle::make(slot, 1, 1);
         // The text is loaded before the check-in, which then adds a new version and returns its
         // handle. The section itself stays the same, yet the project must count as changed.
         ASSERT_EQ(st.loadSectionText(h, 2, 0, 0, 0, nullptr, 1), 0);
         SectionHandle added;
         ASSERT_EQ(st.checkInSectionText(h, added, 0, 0), 0);
       },
       true},
      {"a check-in's mark, then everything auto-saved",
       [&](ZEQPIO& st, int slot, auto& doc) {
         addSection(slot);
         // Sets the document's own flag and then commits behind its back. The expected result is
         // false, so the mark has to follow the state of the store and not a flag left over from
         // the check-in.
         doc.setModifiedFlag(true);
         ASSERT_EQ(st.commitProject(slot), 0);
       },
       false},
      {"the project's title",
       [](ZEQPIO& st, int slot, auto&) {
         st.slot(slot).header->setTitle("Renamed");
         st.slot(slot).headerDirty = 1;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    makeProject(path, 1);
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.openDocumentFile(path));
    if (c.change) c.change(store(), doc.slot, doc);
    EXPECT_EQ(doc.hasChangesToSave(), c.changed);
    // The question is asked exactly when the mark shows; Cancel keeps the project.
    script.log.clear();
    script.saveAnswers = {SaveAnswer::Cancel};
    const bool closed = doc.saveModified();
    // The last log line is the one that counts, so calls before the question do not matter. For an
    // unchanged project the question must be missing and saveModified must allow the close.
    EXPECT_EQ(!script.log.empty() && script.log.back() == "ask p.spp", c.changed);
    EXPECT_EQ(closed, !c.changed);
    // After File Save neither shows.
    EXPECT_TRUE(doc.onProjectSave());
    EXPECT_FALSE(doc.hasChangesToSave());
    script.log.clear();
    // Nothing new is queued, so an unexpected question would get Cancel, either left over or from
    // the empty queue, and this call would return false.
    EXPECT_TRUE(doc.saveModified());
    EXPECT_EQ(script.log, Log{});
    EXPECT_TRUE(doc.onCloseDocument());
  }
}

// A new project nobody touched closes without a question, whatever the preferences gave
// its header; its first change is asked about, and its save still writes a whole header.
TEST_F(ProjectDocumentTest, AnUntouchedNewProjectClosesWithoutAQuestion) {
  registry::Value margins;
  margins.type = registry::Type::String;
  margins.text = "030,031,032,033";
  ASSERT_EQ(registryStore.set(kProjectDefaultsSection, "ProjectBM", margins), 0);
  for (int saved : {0, 1}) {
    SCOPED_TRACE(saved);
    sysio.prefs.OpenProjectWithSavedProperties = saved;
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.newDocument());
    // Does what the framework does for a new document; without a file the title is the only name a
    // question or prompt can show.
    doc.setTitle("Project1");
    EXPECT_FALSE(doc.hasChangesToSave());
    script.log.clear();
    EXPECT_TRUE(doc.onProjectClose());
    EXPECT_EQ(script.log, Log{});
    EXPECT_EQ(slotsInUse(), 0);
  }
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.newDocument());
  doc.setTitle("Project2");
  // The opposite case: one added section is enough to bring back the question, and Yes leads
  // through the prompt to a file that holds exactly this section.
  addSection(doc.slot);
  EXPECT_TRUE(doc.hasChangesToSave());
  script.saveAnswers = {SaveAnswer::Yes};
  script.promptAnswers = {dir / "Project2.spp"};
  EXPECT_TRUE(doc.onProjectClose());
  EXPECT_EQ(sectionsOnDisk(dir / "Project2.spp"), 1);
}

// What the framework's open refuses is named in the message with what it is, in the
// interface's language; a FIFO is refused at once, never waited on.
TEST_F(ProjectDocumentTest, AFileTheFrameworksOpenRefusesIsNamedWithWhatItIs) {
  const std::string fifo = dir / "fifo.spp";
  // Opening a FIFO for reading waits until someone opens the other end for writing. Nobody does
  // here, so an open without a check beforehand would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir / "folder.spp";
  std::filesystem::create_directory(folder);
  const std::string missing = dir / "none.spp";
  strings::StringBundle french;
  ASSERT_EQ(french.load(strings::bundlePath(std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data", 1)), 0);
  struct Case {
    const char* what;
    std::string path;
    const char* english;
    const char* french;
  } cases[] = {
      {"a FIFO", fifo, "it is not a regular file", "ce n'est pas un fichier ordinaire"},
      {"a folder", folder, "it is a folder", "c'est un dossier"},
      {"nothing", missing, "the file does not exist", "le fichier n'existe pas"},
  };
  for (const Case& c : cases) {
    for (const bool inFrench : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inFrench ? " (French)" : ""));
      DocumentServices in = services;
      if (inFrench) in.strings = &french;
      // The first try runs under a time limit, so a blocked open becomes a failed assertion
      // instead of a test run that never ends. Only when that has returned is the open repeated
      // here, where its message reaches the script's log.
      const std::optional<int> opened = testing_support::callBounded([&] {
        ProjectDocumentController doc(in);
        return doc.openDocumentFile(c.path) ? 1 : 0;
      });
      ASSERT_TRUE(opened.has_value()) << "the open blocked";
      EXPECT_EQ(*opened, 0);
      // Again in this process, for its message.
      script.log.clear();
      ProjectDocumentController doc(in);
      EXPECT_FALSE(doc.openDocumentFile(c.path));
      const std::string expected =
          inFrench ? "message W Impossible d'ouvrir le document \u00ab " + c.path + " \u00bb : " + c.french + "."
                   : "message W Failed to open document \u201c" + c.path + "\u201d: " + c.english + ".";
      EXPECT_EQ(script.log, (Log{expected}));
      EXPECT_EQ(slotsInUse(), 0);
    }
  }
}

// ---- Saving to a new file ----

TEST_F(ProjectDocumentTest, FirstSaveOfAScratchProjectPromptsInTheLastSaveFolder) {
  std::filesystem::create_directory(dir / "last");
  sysio.prefs.SaveFilePath.assign(dir / "last/");
  // The scratch project sits in slot 2, so that the saved one comes back in another slot.
  int filler = 0;
  // Takes the first free slot, which pushes the new document into the second. Closing the filler
  // after that leaves the lower slot free for the saved project, so the slot number has to change
  // and the test can see whether the document and the view follow.
  ASSERT_EQ(store().createProjectSlot(0, filler, 0, 0, "", true), 0);
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.newDocument());
  ASSERT_EQ(store().closeProjectDiscarding(filler), 0);
  doc.setTitle("Plan");
  doc.setProjectView(&script);
  script.viewSlot = doc.slot;
  const int scratch = doc.slot;
  addSection(doc.slot);
  script.promptAnswers = {dir / "Plan.spp"};

  EXPECT_TRUE(doc.onProjectSave());
  ASSERT_NE(doc.slot, 0);
  const std::string s = std::to_string(doc.slot);
  // The order is part of the check: after the prompt the linked projects are opened for the new
  // slot, then the view is pointed at it, then the viewers are refreshed. Refreshing earlier would
  // draw from the scratch slot, which is gone by then.
  EXPECT_EQ(script.log, (Log{"prompt " + (dir / "last/Plan") + " .spp", "linked " + s, "viewerSlot " + s,
                             "refresh " + s + " 0 0"}));
  EXPECT_EQ(doc.pathName(), dir / "Plan.spp");
  EXPECT_EQ(doc.title(), "Plan.spp");
  EXPECT_FALSE(doc.isModified());
  EXPECT_EQ(store().slot(doc.slot).path, dir / "Plan.spp");
  EXPECT_EQ(slotsInUse(), 1);
  EXPECT_EQ(sectionsOnDisk(dir / "Plan.spp"), 1);
  // The prompt started in "last/", but the user chose a file one level up, so the remembered
  // folder moves there for the next save.
  EXPECT_EQ(sysio.prefs.SaveFilePath.view(), dir.path() + "/");
  EXPECT_NE(doc.slot, scratch);
  EXPECT_EQ(script.viewSlot, doc.slot);
  EXPECT_FALSE(store().slot(doc.slot).scratch);
}

TEST_F(ProjectDocumentTest, TheStoreForcesSppAndTheDocumentFollowsIt) {
  // A missing extension is added and a foreign one replaced, so all three inputs end in Plan.spp.
  // The document has to take over the name the store really used; otherwise its path would point
  // at a file that does not exist.
  for (const char* typed : {"Plan", "Plan.txt", "Plan.spp"}) {
    std::filesystem::remove(dir / "Plan.spp");
    script.log.clear();
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.newDocument());
    doc.setTitle("Plan");
    script.promptAnswers = {dir / typed};
    EXPECT_TRUE(doc.onProjectSave()) << typed;
    EXPECT_EQ(doc.pathName(), dir / "Plan.spp") << typed;
    ASSERT_NE(doc.slot, 0) << typed;
    EXPECT_EQ(store().slot(doc.slot).path, dir / "Plan.spp") << typed;
    EXPECT_FALSE(exists(dir / "Plan")) << typed;
    EXPECT_FALSE(exists(dir / "Plan.txt")) << typed;
    EXPECT_TRUE(doc.onCloseDocument());
  }
}

// Switches the working directory for the lifetime of the object. The destructor restores it even
// when a fatal assertion leaves the test early; that matters because the directory belongs to the
// whole process and later tests would otherwise run from a deleted folder.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) {
    char buf[PATH_MAX];
    // If the current directory cannot be read, saved_ stays empty and the destructor changes
    // nothing, rather than trying to enter an empty path.
    if (::getcwd(buf, sizeof buf)) saved_ = buf;
    EXPECT_EQ(::chdir(path.c_str()), 0);
  }
  ~WorkingDirectory() {
    if (!saved_.empty()) (void)::chdir(saved_.c_str());
  }

 private:
  std::string saved_;
};

TEST_F(ProjectDocumentTest, SaveAsOntoTheOpenFileInAnySpellingCommits) {
  const std::string path = dir / "p.spp";
  // The link is made before its target exists, which a symbolic link allows. Removing p.spp in
  // each round removes the target only, so the link serves all rounds.
  std::filesystem::create_symlink(path, dir / "link.spp");
  WorkingDirectory here(dir.path());
  // Four names for one file: relative, identical, through a symbolic link, and without the
  // extension the store adds. Comparing the names as text would recognise only the second.
  for (const std::string& spelling : {std::string("./p.spp"), path, dir / "link.spp", dir / "p"}) {
    std::filesystem::remove(path);
    makeProject(path, 1);
    script.log.clear();
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.openDocumentFile(path)) << spelling;
    const int slot = doc.slot;
    addSection(slot);
    script.promptAnswers = {spelling};
    script.log.clear();
    EXPECT_TRUE(doc.onProjectSaveAs()) << spelling;
    // Only the prompt is logged. Opening linked projects or refreshing would mean that the project
    // was written as a new file and reopened; here the same slot must simply be committed.
    EXPECT_EQ(script.log, (Log{"prompt " + path + " .spp"})) << spelling;
    EXPECT_EQ(doc.slot, slot) << spelling;
    EXPECT_EQ(doc.pathName(), path) << spelling;
    EXPECT_EQ(store().getProjectChangeState(slot), 0) << spelling;
    EXPECT_TRUE(doc.onCloseDocument());
    EXPECT_EQ(sectionsOnDisk(path), 2) << spelling;
    // Replacing the chosen name by a rename would turn the link into an ordinary file and leave
    // the real project without the change.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.spp")) << spelling;
    EXPECT_FALSE(exists(dir / "p")) << spelling;
    for (const auto& name : dir.names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

TEST_F(ProjectDocumentTest, SaveAsOntoAnotherOpenProjectsFileIsRefused) {
  const std::string a = dir / "a.spp";
  const std::string b = dir / "b.spp";
  makeProject(a, 1);
  makeProject(b, 2);
  const auto aBytes = readBytes(a);
  const auto bBytes = readBytes(b);
  int other = 0;
  // Keeps b.spp open in a slot of its own, with its tables loaded like a project in use. Writing a
  // new file over it would pull the file away from under that slot.
  ASSERT_EQ(store().openProjectFile(b, 3, other), 0);
  ASSERT_EQ(store().loadProjectTables(other), 0);
  // Three inputs that all end as b.spp once the extension is settled, so the check for a busy file
  // has to use the final name and not the typed one.
  for (const std::string& typed : {b, dir / "b", dir / "b.txt"}) {
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.openDocumentFile(a));
    addSection(doc.slot);
    doc.setModifiedFlag(true);
    const int slot = doc.slot;
    script.promptAnswers = {typed};
    script.log.clear();
    EXPECT_FALSE(doc.onProjectSaveAs()) << typed;
    // The file is named as the store would write it; it is another open project's.
    EXPECT_EQ(script.log, (Log{"prompt " + a + " .spp", "message W ZEQ-3 Project: Unable to save the new project. The "
                                                        "file \u201c" + b + "\u201d could not be written: the file is "
                                                        "busy (code -48)."}))
        << typed;
    // After the refusal the document is where it was before: same slot, path and title, and still
    // modified, so the user can choose another name.
    EXPECT_EQ(doc.slot, slot) << typed;
    EXPECT_EQ(doc.pathName(), a) << typed;
    EXPECT_EQ(doc.title(), "a.spp") << typed;
    EXPECT_TRUE(doc.isModified()) << typed;
    EXPECT_TRUE(doc.onCloseDocument());
    // The close discards the added section, so a.spp must equal its first state; nothing from the
    // refused save may have been committed to it on the side.
    EXPECT_EQ(readBytes(a), aBytes) << typed;
    EXPECT_EQ(readBytes(b), bBytes) << typed;
    EXPECT_FALSE(exists(dir / "b.txt")) << typed;
  }
  EXPECT_EQ(store().checkSlot(other), 0);
}

TEST_F(ProjectDocumentTest, AFailedSaveToANewFileFailsAndCommitsNothing) {
  const std::string a = dir / "a.spp";
  makeProject(a, 1);
  const auto before = readBytes(a);
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.openDocumentFile(a));
  addSection(doc.slot);
  doc.setModifiedFlag(true);
  const int slot = doc.slot;
  script.promptAnswers = {dir / "no-such-folder/x.spp"};
  script.log.clear();
  EXPECT_FALSE(doc.onProjectSaveAs());
  ASSERT_EQ(script.log.size(), 2u);
  // The code in the message is taken from lastResult, so the test ties the two together without
  // fixing the number, which comes from the failed file operation.
  EXPECT_EQ(script.log[1], "message W ZEQ-3 Project: Unable to save the new project. The file \u201c" +
                               (dir / "no-such-folder/x.spp") + "\u201d could not be written: no such file or folder "
                               "(code " + std::to_string(doc.lastResult) + ").");
  EXPECT_NE(doc.lastResult, 0);
  EXPECT_EQ(doc.failed, 1);
  EXPECT_EQ(doc.slot, slot);
  EXPECT_EQ(doc.pathName(), a);
  EXPECT_EQ(doc.title(), "a.spp");
  EXPECT_TRUE(doc.isModified());
  // State 2 says that the section change is still unsaved in memory, while the file below still
  // has its one section. A failed Save As must not fall back to saving the original.
  EXPECT_EQ(store().getProjectChangeState(slot), 2);
  EXPECT_EQ(sectionsOnDisk(a), 1);
  EXPECT_TRUE(doc.onCloseDocument());
  EXPECT_EQ(readBytes(a), before);
}

// Spoils the magic of `gSpoilPath` at the first folder sync after a rename: the moment a
// save-as has put its new file in place, before the document closes the new slot.
std::string gSpoilPath;
// Global like the path above, because the hook is installed as a plain function pointer and cannot
// carry data of its own.
bool gRenamed = false;
void spoilAfterRename(files::IoKind kind, std::size_t&) {
  if (kind == files::IoKind::Rename) gRenamed = true;
  // Folder syncs before the rename are ignored, since the new file is not yet in its place.
  // Clearing the path afterwards makes the hook act once; later syncs find it empty and return
  // here.
  if (kind != files::IoKind::FolderSync || !gRenamed || gSpoilPath.empty()) return;
  // Opening for both reading and writing keeps the content, so only the first byte changes. With
  // output alone the file would be emptied, which would be another kind of damage.
  std::fstream f(gSpoilPath, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(0);
  f.put('X');
  gSpoilPath.clear();
}

TEST_F(ProjectDocumentTest, ANewSlotThatCannotBeClosedIsClosedDiscarding) {
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.newDocument());
  doc.setTitle("Plan");
  addSection(doc.slot);
  script.promptAnswers = {dir / "Plan.spp"};
  gSpoilPath = dir / "Plan.spp";
  gRenamed = false;
  files::setIoHook(&spoilAfterRename);
  const bool saved = doc.onProjectSave();
  // Removed before the checks, because the hook applies to all file operations of the process and
  // would otherwise also run for later tests.
  files::setIoHook(nullptr);
  // The save still counts as done, since the new file was in place before it was spoiled. The
  // trouble is told in two messages, one for closing the new slot and one for reopening, and the
  // document ends without a slot.
  EXPECT_TRUE(saved);
  EXPECT_EQ(script.log, (Log{"prompt " + (dir / "Plan") + " .spp",
                             "message W ZEQ-3 Project: Unable to close the new project after save. The file \u201c" +
                                 (dir / "Plan.spp") + "\u201d could not be written (code -31).",
                             "message W ZEQ-3 Project: Unable to re-open an old project after save; error=-31."}));
  EXPECT_EQ(doc.slot, 0);
  // Nobody holds a slot on the new file.
  EXPECT_EQ(slotsInUse(), 0);
  EXPECT_TRUE(doc.onCloseDocument());
}

// ---- Closing ----

TEST_F(ProjectDocumentTest, DecliningToSaveSectionChangesAsksAbortRetryIgnore) {
  const std::string path = dir / "p.spp";
  // Question icon, default button 2 and string 114 without arguments. The assertion below makes
  // sure that this string exists, so the comparison cannot succeed on a text missing from both
  // sides.
  const std::string ari = "ari Q2 " + bundle.format(114, {});
  ASSERT_NE(bundle.text(114), nullptr);
  // clang-format off
  struct Case {
    const char* what;
    std::deque<SaveAnswer> save;
    std::deque<RetryAnswer> retry;
    bool closed;
    Log expected;
  } cases[] = {
      {"abort keeps the project open", {SaveAnswer::No}, {RetryAnswer::Abort}, false,
       {"closeSection", "ask p.spp", ari}},
      {"retry asks again", {SaveAnswer::No, SaveAnswer::No}, {RetryAnswer::Retry}, true,
       {"closeSection", "ask p.spp", ari, "ask p.spp"}},
      {"retry, then cancel", {SaveAnswer::No, SaveAnswer::Cancel}, {RetryAnswer::Retry}, false,
       {"closeSection", "ask p.spp", ari, "ask p.spp"}},
      {"ignore closes discarding", {SaveAnswer::No}, {RetryAnswer::Ignore}, true,
       {"closeSection", "ask p.spp", ari}},
      {"cancel asks nothing more", {SaveAnswer::Cancel}, {}, false, {"closeSection", "ask p.spp"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The rounds differ in how No is followed up. Abort keeps the project, Ignore drops the
    // changes, and Retry asks the save question again; a second No after Retry closes at once,
    // without another abort-retry-ignore question.
    std::filesystem::remove(path);
    makeProject(path, 1);
    const auto before = readBytes(path);
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.openDocumentFile(path)) << c.what;
    doc.setProjectView(&script);
    EditingRun run;
    // Marks section 1 of division 1 as being edited, which gives the close something to shut
    // first. That is why each expected log begins with closeSection, ahead of the question.
    store().setOpenSectionDocument(SectionHandle::make(doc.slot, 1, 1), &run);
    addSection(doc.slot);
    script.saveAnswers = c.save;
    script.retryAnswers = c.retry;
    script.log.clear();
    const int slot = doc.slot;
    EXPECT_EQ(doc.onProjectClose(), c.closed) << c.what;
    Log expected = c.expected;
    expected[0] += " " + formatHandle(SectionHandle::make(slot, 1, 1));
    // A closed document looks for open sections once more before its slot goes.
    if (c.closed) expected.push_back(expected[0]);
    EXPECT_EQ(script.log, expected) << c.what;
    if (c.closed) {
      EXPECT_EQ(doc.slot, 0) << c.what;
      EXPECT_EQ(store().checkSlot(slot), rc::kBadSlot) << c.what;
    } else {
      EXPECT_EQ(doc.slot, slot) << c.what;
      EXPECT_EQ(store().getProjectChangeState(slot), 2) << c.what;
      // A project kept open has to be released by the test. This close does not ask, and it
      // discards the change, so the file comparison below holds for each row.
      EXPECT_TRUE(doc.onCloseDocument());
    }
    EXPECT_EQ(readBytes(path), before) << c.what;
  }
}

// Every section being edited is closed before its project goes, whatever its kind and
// whether or not the project's list shows it (retired sections, external ones, a series
// print's temporary section): a document left open would point at a freed slot.
TEST_F(ProjectDocumentTest, TheOpenDocumentsOfEverySectionCloseWithTheProject) {
  const std::string path = dir / "p.spp";
  makeProject(path, 0);
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.openDocumentFile(path));
  doc.setProjectView(&script);
  struct Added {
    const char* number;
    std::int32_t kind;
    bool retired;
    bool editing;
  };
  const Added added[] = {{"01 10 00", 0, false, true}, {"01 20 00", 3, false, true},  {"01 30 00", 6, false, true},
                         {"01 40 00", 0, true, true},  {"01 50 00", 0, false, false}, {"02 10 00", 3, false, true}};
  // One run serves all sections, as only its being registered matters. The expected lines are
  // collected in the order of adding, which is also the order of division and section in the
  // project.
  EditingRun run;
  Log expected;
  for (const Added& a : added) {
    SectionHandle h;
    ASSERT_EQ(store().addSectionWithText(doc.slot, description(a.number, "T"), "t\r\n", h, nullptr, nullptr), 0);
    // The entry is changed directly in the store because the added description alone does not give
    // the wanted mix: other kinds, and a retired section marked by an edit date. The section with
    // editing false must not be closed.
    SectionEntry& e = *store().getSectionRecord(h);
    e.desc.kind = a.kind;
    if (a.retired) e.edit.set(2020, 1, 1, 0, 0, 0);
    if (!a.editing) continue;
    store().setOpenSectionDocument(h, &run);
    expected.push_back("closeSection " + formatHandle(h));
  }
  script.log.clear();
  doc.closeOpenSections();
  EXPECT_EQ(script.log, expected);

  // The close of the project walks them too, before its slot goes.
  script.log.clear();
  // The same list appears a second time because the script does not unregister the runs. It shows
  // that the close does its own walk and does not rely on closeOpenSections having been called.
  EXPECT_TRUE(doc.onCloseDocument());
  EXPECT_EQ(script.log, expected);
  EXPECT_EQ(doc.slot, 0);
}

TEST_F(ProjectDocumentTest, AHiddenProjectClosesWithoutAQuestion) {
  const std::string path = dir / "p.spp";
  makeProject(path, 1);
  const auto before = readBytes(path);
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.openDocumentFile(path));
  // Set after the open, since the value belongs to the document and not to the file. With 0 the
  // close skips the save question and drops the added section.
  doc.persistent = 0;
  addSection(doc.slot);
  script.log.clear();
  EXPECT_TRUE(doc.onProjectClose());
  EXPECT_EQ(script.log, Log{});
  EXPECT_EQ(slotsInUse(), 0);
  EXPECT_EQ(readBytes(path), before);
}

TEST_F(ProjectDocumentTest, YesToTheSaveQuestionCommitsAndCloses) {
  const std::string path = dir / "p.spp";
  makeProject(path, 1);
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.openDocumentFile(path));
  addSection(doc.slot);
  script.saveAnswers = {SaveAnswer::Yes};
  script.log.clear();
  EXPECT_TRUE(doc.onProjectClose());
  EXPECT_EQ(script.log, (Log{"ask p.spp"}));
  // Two sections, the original and the added one, prove that Yes reached the file and did not just
  // let the close go on.
  EXPECT_EQ(sectionsOnDisk(path), 2);
  EXPECT_EQ(slotsInUse(), 0);
}

TEST_F(ProjectDocumentTest, YesForAScratchProjectSavesThroughThePromptAndRemembersTheFolder) {
  std::filesystem::create_directory(dir / "last");
  sysio.prefs.SaveFilePath.assign(dir / "last/");
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.newDocument());
  doc.setTitle("Plan");
  addSection(doc.slot);
  script.saveAnswers = {SaveAnswer::Yes};
  script.promptAnswers = {dir / "Plan.spp"};
  EXPECT_TRUE(doc.onProjectClose());
  // Only the first two lines are compared, the question and then the prompt. The name in the
  // question has no extension because the project has no file yet.
  ASSERT_GE(script.log.size(), 2u);
  EXPECT_EQ(script.log[0], "ask Plan");
  EXPECT_EQ(script.log[1], "prompt " + (dir / "last/Plan") + " .spp");
  EXPECT_EQ(sectionsOnDisk(dir / "Plan.spp"), 1);
  EXPECT_EQ(sysio.prefs.SaveFilePath.view(), dir.path() + "/");
  EXPECT_EQ(slotsInUse(), 0);
}

// A close nobody can refuse asks nothing: what the project's save would keep is
// committed, and what no save could keep without a question is not.
TEST_F(ProjectDocumentTest, TheCloseNobodyCanRefuseCommitsWhatASaveWouldAndAsksNothing) {
  const std::string path = dir / "p.spp";
  struct Case {
    const char* what;
    bool readOnly;
    bool hidden;  // the one-section project of a single opened file
    bool changed;
    int onDisk;  // sections in the file afterwards
  };
  const Case cases[] = {{"a changed project keeps its check-in", false, false, true, 2},
                        {"an unchanged project is not written", false, false, false, 1},
                        {"a read-only project is not written", true, false, true, 1},
                        {"a hidden project closes as it always does", false, true, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    // The read-only mark is written into the file when it is made, so the document finds it on
    // opening like any other read-only project.
    makeProject(path, 1, c.readOnly ? markReadOnly : nullptr);
    const auto before = readBytes(path);
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.openDocumentFile(path));
    doc.persistent = c.hidden ? 0 : 1;
    EditingRun run;
    const SectionHandle edited = SectionHandle::make(doc.slot, 1, 1);
    store().setOpenSectionDocument(edited, &run);
    if (c.changed) addSection(doc.slot);
    // Keeps the document's flag in step with the store, so each row describes one consistent
    // state: changed in both places or in neither.
    doc.setModifiedFlag(c.changed);
    script.log.clear();
    EXPECT_TRUE(doc.closeUnasked());
    // The editing runs close first; nothing is asked.
    ASSERT_FALSE(script.log.empty());
    EXPECT_EQ(script.log[0], "closeSection " + formatHandle(edited));
    // Any question, prompt or message would begin with another word and fail here. This loop is
    // the proof that the close is silent, even for changes that are lost.
    for (const std::string& line : script.log) EXPECT_TRUE(line.starts_with("closeSection ")) << line;
    EXPECT_EQ(doc.slot, 0);
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(slotsInUse(), 0);
    EXPECT_EQ(sectionsOnDisk(path), c.onDisk);
    // One section left means that the file was not to be written, so it must also be byte for byte
    // the same; a count alone would miss a rewritten header.
    if (c.onDisk == 1) {
      EXPECT_EQ(readBytes(path), before);
    }
  }

  // A new project that was never saved has no file of its own to keep it in: nothing is
  // prompted for, and it goes.
  ProjectDocumentController fresh(services);
  ASSERT_TRUE(fresh.newDocument());
  addSection(fresh.slot);
  script.log.clear();
  EXPECT_TRUE(fresh.closeUnasked());
  EXPECT_EQ(script.log, Log{});
  EXPECT_EQ(slotsInUse(), 0);
}

// ---- Save of read-only and failing projects ----

TEST_F(ProjectDocumentTest, SaveOfAReadOnlyProjectWritesNothing) {
  const std::string path = dir / "p.spp";
  makeProject(path, 1, markReadOnly);
  const auto before = readBytes(path);
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.openDocumentFile(path));
  addSection(doc.slot);
  script.log.clear();
  EXPECT_FALSE(doc.onProjectSave());
  // An information and not a warning, and the only line: there is no prompt for another name. The
  // save returns false, so a caller does not take the changes as stored.
  EXPECT_EQ(
      script.log,
      (Log{"message I Project is read-only; no changes were saved.\nSaveAs to a new project to " "make changes."}));
  EXPECT_EQ(sectionsOnDisk(path), 1);
  EXPECT_TRUE(doc.onCloseDocument());
  EXPECT_EQ(readBytes(path), before);
}

TEST_F(ProjectDocumentTest, AFailedCommitLeavesTheDocumentWithoutASlot) {
  const std::string path = dir / "p.spp";
  const std::string other = dir / "q.spp";
  makeProject(path, 1);
  makeProject(other, 1);
  ProjectDocumentController doc(services);
  ASSERT_TRUE(doc.openDocumentFile(path));
  const int slot = doc.slot;
  addSection(slot);
  {
    // Another program spoils the file under the open project.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f.put('X');
  }
  script.log.clear();
  // The commit finds the spoiled first byte and fails with -31. The store frees the slot in this
  // case, so the document has to forget the number at once.
  EXPECT_FALSE(doc.onProjectSave());
  EXPECT_EQ(script.log, (Log{"message W ZEQ-3 Project: Unable to save the project. The file \u201c" + path +
                             "\u201d could not be written (code -31)."}));
  EXPECT_EQ(doc.slot, 0);
  EXPECT_EQ(store().checkSlot(slot), rc::kBadSlot);

  // Another project takes the slot number; the document must leave it alone.
  int taken = 0;
  // The next project opened gets the number just freed, as the check below confirms. A document
  // still holding the old number would now save or close somebody else's project.
  ASSERT_EQ(openLoaded(other, 3, taken), 0);
  ASSERT_EQ(taken, slot);
  // Serves as a marker: it must still be 1 after the failed save and the close, which shows that
  // neither reached into the slot now owned by q.spp.
  store().slot(taken).writeAllowed = 1;
  script.log.clear();
  EXPECT_FALSE(doc.onProjectSave());
  EXPECT_TRUE(doc.onCloseDocument());
  // With slot 0 the second save reports -33 instead of -31, still naming the document's own file
  // and not the one in the reused slot.
  EXPECT_EQ(script.log, (Log{"message W ZEQ-3 Project: Unable to save the project. The file \u201c" + path +
                             "\u201d could not be written (code -33)."}));
  EXPECT_EQ(store().checkSlot(taken), 0);
  EXPECT_EQ(store().slot(taken).writeAllowed, 1);
  EXPECT_EQ(store().slot(taken).path, other);
}

// Another program, whose locks did not reach this one, changed the file under the open
// project: the save writes nothing over that change, names the file and offers Save As,
// which keeps every change of this project in a new file; No leaves the project as it is.
TEST_F(ProjectDocumentTest, ASaveOverAnotherProgramsChangeOffersSaveAsAndKeepsTheChanges) {
  const std::string path = dir / "p.spp";
  const std::string kept = dir / "kept.spp";
  struct Case {
    const char* what;
    bool saveAs;        // the answer to the offer
    bool atTheClose;    // the save comes from the close's save question
  };
  const Case cases[] = {{"Save As from Save", true, false},
                        {"no Save As: the project stays", false, false},
                        {"Save As from the close's save question", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path);
    std::filesystem::remove(kept);
    makeProject(path, 1);
    ProjectDocumentController doc(services);
    ASSERT_TRUE(doc.openDocumentFile(path));
    addSection(doc.slot);
    doc.setModifiedFlag(true);
    // The other program: a real process that makes the file longer.
    const pid_t pid = testing_support::spawnProgram({"/usr/bin/truncate", "-s", "+4096", path},
                                                    testing_support::environmentWithout({}), dir / "other.out",
                                                    dir / "other.err");
    ASSERT_GT(pid, 0);
    int ended = 0;
    // Repeats the wait when a signal interrupts it. Without the loop an interrupted wait would
    // leave the status unset and the comparison below could start while the file is still
    // changing.
    while (waitpid(pid, &ended, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0);
    // Taken after the other program has finished, so it is the state with its 4096 extra bytes.
    // That state, not the one from makeProject, has to survive the save and the close.
    const auto changed = readBytes(path);

    script.log.clear();
    // Answers the yes-or-no offer. The save answer below is used only when the save starts from
    // the close, and the prompt answer only when the offer is accepted.
    script.okAnswer = c.saveAs;
    script.promptAnswers = {kept};
    script.saveAnswers = {SaveAnswer::Yes};
    const bool saved = c.atTheClose ? doc.onProjectClose() : doc.onProjectSave();
    const std::string offer = "yesNo ZEQ-3 Project: The project file \u201c" + path +
                              "\u201d was changed by another program since it was opened here, so nothing was "
                              "written to it: your changes would have overwritten that program's (error=-65). Your "
                              "changes are still here. Save them to a new project file with Save As now?";
    EXPECT_NE(std::find(script.log.begin(), script.log.end(), offer), script.log.end())
        << ::testing::PrintToString(script.log);
    // Compares with == inside EXPECT_TRUE, so a failure prints the short message and not two
    // complete files as byte lists.
    EXPECT_TRUE(readBytes(path) == changed) << "the other program's change was written over";
    EXPECT_EQ(saved, c.saveAs);
    if (c.saveAs) {
      EXPECT_EQ(sectionsOnDisk(kept), 2);
      // After a save from the close the document has no slot any more, so path, slot and flag are
      // checked only for a plain save.
      if (!c.atTheClose) {
        EXPECT_EQ(doc.pathName(), kept);
        EXPECT_EQ(store().slot(doc.slot).path, kept);
        EXPECT_FALSE(doc.isModified());
      }
    } else {
      ASSERT_NE(doc.slot, 0);
      // The slot remembers the foreign change, the added section is still in memory (2 records in
      // division 1) and the document stays modified: declining loses nothing, and Save As can
      // still be used.
      EXPECT_TRUE(store().slot(doc.slot).changedElsewhere);
      EXPECT_EQ(store().slot(doc.slot).divisions->record(1).count, 2);
      EXPECT_TRUE(doc.isModified());
      EXPECT_FALSE(std::filesystem::exists(kept));
    }
    EXPECT_TRUE(doc.onCloseDocument());
    EXPECT_TRUE(readBytes(path) == changed) << "the close cut the other program's change off";
    EXPECT_EQ(slotsInUse(), 0);
  }
}

// ---- Importing an old-generation project ----

// One 791-byte ".prj" entry; `titleLength` overrides the stored title length.
std::string prjEntry(std::int32_t number, const std::string& file, const std::string& title, int titleLength = -1) {
  std::string e(791, '\0');
  // The number is stored with its low byte first: 123 becomes 7B 00 00 00. The cast to unsigned
  // keeps the shifts well defined for a negative number.
  for (int i = 0; i < 4; ++i) e[i] = static_cast<char>(static_cast<std::uint32_t>(number) >> (8 * i));
  e[4] = static_cast<char>(file.size());
  // Replaces as many bytes as it inserts, so the entry keeps its 791 bytes. Inserting instead
  // would move the title and the date behind it away from their places.
  e.replace(5, file.size(), file);
  e[260] = static_cast<char>(titleLength < 0 ? static_cast<int>(title.size()) : titleLength);
  e.replace(261, title.size(), title);
  e[787] = 0x00;  // 00:00:00
  e[789] = 0x21;  // 1980-01-01
  return e;
}

// A ".res" chunk: tag, 16-bit id, 32-bit length, data.
std::string resChunk(const char* tag, std::uint16_t id, const std::string& data) {
  // Low bytes come first in both numbers. A chunk "STR " with id 1 and the text "x" is 11 bytes
  // long: four for the tag, 01 00, 01 00 00 00, and the letter.
  std::string c(tag, 4);
  c += static_cast<char>(id & 0xFF);
  c += static_cast<char>(id >> 8);
  for (int i = 0; i < 4; ++i) c += static_cast<char>(data.size() >> (8 * i));
  return c + data;
}

// The store's notices, with the transaction open while each was sent.
class TransactionSpy final : public UserNotices {
 public:
  explicit TransactionSpy(TransactionRecord& tx) : tx_(tx) {}
  // Copies kind and scope at the moment the notice arrives. Looking at the record after the import
  // would show only the state once its transaction has been closed.
  void information(int id, const std::vector<std::string>&) override { seen.push_back({id, tx_.kind, tx_.scope}); }
  void notice(int id, const std::vector<std::string>& args, NoticeIcon) override { information(id, args); }
  void warning(const std::string&, const std::string&, NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
  struct Seen {
    int id;
    std::uint16_t kind, scope;
  };
  std::vector<Seen> seen;

 private:
  // A reference to the live record, not a copy, so each notice sees the current transaction. The
  // record has to outlive the spy.
  TransactionRecord& tx_;
};

class ImportDocumentTest : public ProjectDocumentTest {
 protected:
  ImportDocumentTest() {
    std::filesystem::create_directory(dir / "old");
    std::filesystem::create_directory(dir / "out");
    // Separate from the folder of the old project, so a prompt that proposes "out/OLD" proves that
    // the folder comes from the preference and not from the imported file.
    sysio.prefs.SaveFilePath.assign(dir / "out/");
  }
  // OLD.prj (under `name`) with its .res and one section file beside it.
  std::string oldProject(const std::string& name, const std::string& entries) {
    const std::string prj = dir / ("old/" + name);
    testing_support::writeFile(prj, entries);
    // Cuts the four characters of the extension and adds ".res", so the companion file has the
    // same base name. Names shorter than that must not be passed in.
    testing_support::writeFile(prj.substr(0, prj.size() - 4) + ".res", resChunk("STR ", 1, "x"));
    // Written in lower case while the entries say SECT1.MAS. The import has to find it regardless
    // of case, as old projects carry upper-case names and this file system may tell them apart.
    testing_support::writeFile(dir / "old/sect1.mas", "section one\r\n");
    return prj;
  }
};

TEST_F(ImportDocumentTest, AnImportOpensModifiedAndItsFirstSaveProposesTheNameWithoutPrj) {
  for (const char* name : {"OLD.PRJ", "old.prj", "Old.Prj"}) {
    // The three names differ only in case, so on a file system that respects case the files of an
    // earlier round would stay beside the new ones. Starting from an empty folder leaves one
    // candidate per round.
    std::filesystem::remove_all(dir / "old");
    std::filesystem::create_directory(dir / "old");
    const std::string prj = oldProject(name, prjEntry(123, "SECT1.MAS", "One"));
    const std::string base = std::string(name).substr(0, 3);
    std::filesystem::remove(dir / ("out/" + base + ".spp"));
    script.log.clear();
    ImportedProjectDocument doc(services);
    ASSERT_TRUE(doc.openDocumentFile(prj)) << name;
    EXPECT_EQ(script.log, Log{}) << name;
    EXPECT_EQ(doc.title(), name);
    // The imported project exists only in memory so far, so it counts as modified from the start,
    // unlike a new project that merely took its preferences.
    EXPECT_TRUE(doc.isModified()) << name;
    EXPECT_EQ(doc.importedSections, 1) << name;
    ASSERT_NE(doc.slot, 0);
    EXPECT_EQ(store().slot(doc.slot).header->kind, ProjectDocumentController::kCurrentProject);
    EXPECT_EQ(ctx.transactions().kind, txkind::kNone);

    script.promptAnswers = {dir / ("out/" + base + ".spp")};
    EXPECT_TRUE(doc.onProjectSave()) << name;
    ASSERT_GE(script.log.size(), 1u);
    EXPECT_EQ(script.log[0], "prompt " + (dir / ("out/" + base)) + " .spp") << name;
    EXPECT_EQ(doc.pathName(), dir / ("out/" + base + ".spp")) << name;
    // The type stays that of the import document although the file saved is now an .spp; the path
    // and the type are allowed to differ here.
    EXPECT_EQ(doc.documentType(), ".prj");
    EXPECT_EQ(sectionsOnDisk(doc.pathName()), 1) << name;
    EXPECT_TRUE(exists(prj)) << name;
    EXPECT_TRUE(doc.onProjectClose()) << name;
    EXPECT_EQ(slotsInUse(), 0) << name;
  }
}

TEST_F(ImportDocumentTest, AFifoNamedAsAnOldProjectFailsAtOnce) {
  const std::string fifo = dir / "old/OLD.prj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The same guard as for ordinary projects: the import has its own way of opening, so it needs
  // its own proof that a FIFO is refused and not waited on.
  const std::optional<int> opened = testing_support::callBounded([&] {
    ImportedProjectDocument doc(services);
    return doc.openDocumentFile(fifo) ? 1 : 0;
  });
  ASSERT_TRUE(opened.has_value()) << "the open blocked";
  EXPECT_EQ(*opened, 0);
  ImportedProjectDocument doc(services);
  EXPECT_FALSE(doc.openDocumentFile(fifo));
  EXPECT_EQ(script.log, (Log{"message W Failed to open document \u201c" + fifo + "\u201d: it is not a regular file."}));
  EXPECT_EQ(slotsInUse(), 0);
}

TEST_F(ImportDocumentTest, ATitleCutTo79CharactersKeepsTheProjectWithAWarning) {
  const std::string longTitle(85, 'T');
  // Two oddities in one file: a title six characters too long, and 100 bytes behind the entry, too
  // few for another 791-byte one. Both belong in a single warning.
  const std::string prj = oldProject("OLD.prj", prjEntry(1, "SECT1.MAS", longTitle) + std::string(100, 'z'));
  ImportedProjectDocument doc(services);
  ASSERT_TRUE(doc.openDocumentFile(prj));
  ASSERT_EQ(script.log.size(), 1u);
  const std::string& text = script.log[0];
  EXPECT_EQ(
      text.rfind(
          "message W Create ZEQ-2 Project: Some entries of the old project were not imported as " "they stand; error=-12.",
          0),
      0u)
      << text;
  EXPECT_NE(text.find("\"" + std::string(79, 'T') + "\""), std::string::npos) << text;
  // Together with the check above this fixes the cut exactly: a run of 79 letters is present and a
  // run of 80 is not.
  EXPECT_EQ(text.find(std::string(80, 'T')), std::string::npos) << text;
  EXPECT_NE(text.find("100 bytes"), std::string::npos) << text;
  EXPECT_EQ(doc.lastResult, -12);
  // The result -12 is kept for information, but failed stays 0, because the project was created
  // and its section is there. Callers must not treat a non-zero lastResult as a failed open.
  EXPECT_EQ(doc.failed, 0);
  ASSERT_NE(doc.slot, 0);
  EXPECT_EQ(sectionCount(doc.slot), 1);
  EXPECT_TRUE(doc.isModified());
  EXPECT_TRUE(doc.onCloseDocument());
}

TEST_F(ImportDocumentTest, AFailedImportGivesBackItsSlotAndTheCloseTouchesNoOtherProject) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    std::string message;
  } cases[] = {
      {"empty .prj", [&] { return oldProject("OLD.prj", ""); },
       "message W Create ZEQ-2 Project: Unable to import old project; error=-40."},
      {"second .res chunk ABCD",
       [&] {
         std::string prj = oldProject("OLD.prj", prjEntry(1, "SECT1.MAS", "One"));
         testing_support::writeFile(dir / "old/OLD.res", resChunk("STR ", 1, "x") + resChunk("ABCD", 2, "y"));
         return prj;
       },
       "message W Create ZEQ-2 Project: Unable to import old project; error=-13."},
      {"no .prj: the framework's open fails", [&] { return dir / "old/NONE.prj"; },
       "message W Failed to open document \u201c" + (dir / "old/NONE.prj") + "\u201d: the file does not exist."},
  };
  // Seven projects open: the import takes the last free slot.
  std::vector<int> held(ZEQPIO::kSlots - 1);
  // Leaves exactly one free slot. If a failed import kept it, the count below would be 8 and the
  // next case could not start.
  for (int& s : held) ASSERT_EQ(store().createProjectSlot(0, s, 0, 0, "", true), 0);
  for (const auto& c : cases) {
    // The files are made here and not in the table, so each case writes its own OLD.prj and
    // OLD.res just before use and is not disturbed by the one before it.
    const std::string prj = c.make();
    script.log.clear();
    ImportedProjectDocument doc(services);
    EXPECT_FALSE(doc.openDocumentFile(prj)) << c.what;
    EXPECT_EQ(script.log, (Log{c.message})) << c.what;
    EXPECT_EQ(doc.slot, 0) << c.what;
    ASSERT_EQ(slotsInUse(), ZEQPIO::kSlots - 1) << c.what;
    EXPECT_EQ(ctx.transactions().kind, txkind::kNone) << c.what;
    // Another project takes the freed slot before the framework closes the failed document.
    int other = 0;
    // With seven slots held, this project must get the very slot the import gave back. Closing the
    // failed document afterwards would hit it if the document still remembered the number.
    ASSERT_EQ(store().createProjectSlot(0, other, 0, 0, "", true), 0);
    script.log.clear();
    EXPECT_TRUE(doc.onCloseDocument()) << c.what;
    EXPECT_EQ(script.log, Log{}) << c.what;
    EXPECT_EQ(store().checkSlot(other), 0) << c.what;
    // Frees the last slot again for the next case, which depends on finding exactly one.
    ASSERT_EQ(store().closeProjectDiscarding(other), 0);
  }
}

TEST_F(ImportDocumentTest, TheImportRunsInItsOwnTransactionUnlessAnotherIsOpen) {
  TransactionSpy spy(ctx.transactions());
  // The spy replaces the fixture's notices, so the import's message 165 reaches it while the
  // transaction is still open.
  ctx.setNotices(&spy);
  // The second entry's file is missing: message 165 comes from inside the import.
  const std::string entries = prjEntry(1, "SECT1.MAS", "One") + prjEntry(2, "MISSING.MAS", "Two");
  struct Case {
    const char* what;
    int enabled;
    std::uint16_t openKind;
    // With none open the import starts kind 29 and ends it again. An open kind 5 is used as it is
    // and must still be open afterwards, since it belongs to someone else. With transactions off,
    // the record stays empty throughout.
    std::uint16_t duringKind, duringScope, afterKind;
  } cases[] = {
      {"none open", 1, txkind::kNone, 29, txscope::kProjectAndSection, txkind::kNone},
      {"another open", 1, 5, 5, txscope::kSection, 5},
      {"transactions off", 0, txkind::kNone, txkind::kNone, txscope::kNone, txkind::kNone},
  };
  for (const auto& c : cases) {
    TransactionRecord& tx = ctx.transactions();
    tx.enabled = c.enabled;
    tx.kind = c.openKind;
    // Prepares the record by hand so that kind and scope fit together; an open transaction gets
    // the section scope, which the import must not widen to its own.
    tx.scope = c.openKind ? txscope::kSection : txscope::kNone;
    spy.seen.clear();
    ImportedProjectDocument doc(services);
    ASSERT_TRUE(doc.openDocumentFile(oldProject("OLD.prj", entries))) << c.what;
    // Exactly one notice is expected, for the missing second file; the assertion also protects the
    // index used in the lines below.
    ASSERT_EQ(spy.seen.size(), 1u) << c.what;
    EXPECT_EQ(spy.seen[0].id, 165) << c.what;
    EXPECT_EQ(spy.seen[0].kind, c.duringKind) << c.what;
    EXPECT_EQ(spy.seen[0].scope, c.duringScope) << c.what;
    EXPECT_EQ(tx.kind, c.afterKind) << c.what;
    EXPECT_TRUE(doc.onCloseDocument());
    // Puts the record back for the next round, as the cases change it directly and the second one
    // deliberately leaves kind 5 open.
    tx.enabled = 1;
    tx.kind = txkind::kNone;
    tx.scope = txscope::kNone;
  }
  // The spy lives on this function's stack, while the context belongs to the fixture and goes on
  // after the test body. The fixture's notices have to be back before the spy is gone.
  ctx.setNotices(&notices);
}

}  // namespace
}  // namespace zeq
