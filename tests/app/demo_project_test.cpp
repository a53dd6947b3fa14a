/*
 * Checks how the demonstration project is found, copied and opened, then what the built projects
 * and the section files behind them hold. The fixture tests write tiny files into a scratch tree,
 * call openDemoProject, and read back the paths given to the open callback, the calls made to the
 * shell and the notices shown. The later tests do without the fixture and read the build's own
 * output: they open a project into a store slot, load its tables, and only then walk its sections.
 * Those that change a built project first copy it to a scratch folder, so the built file stays the
 * same for the other tests.
 */
#include "app/shell/demo_project.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/section_commands/add_sections.hpp"
#include "app/reports/list_of_contents.hpp"
#include "app/workspace.hpp"
#include "model/section_content.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/registry/registry.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/folder_layout.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"
#include "store/settings_store.hpp"
#include "store/system_preferences.hpp"
#include "tests/app/ui_doubles.hpp"
#include "text/renumbering.hpp"
#include "tests/store/fake_environment.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
using testing::RecordingNotices;
using testing::RecordingShell;

// The machine of an installed program below the test's folder: the samples under the
// install data folder, the program folder below it, the user's documents beside them.
class DemoProject : public ::testing::Test {
 protected:
  // The registry store is built from a path below dir, so dir has to be declared before user. The
  // shell double becomes the process-wide current shell here, which is how calls made deep inside
  // openDemoProject reach it.
  DemoProject() : user(dir / "registry", true) {
    user.beginBatch();
    env.installData = dir / "share";
    env.documents = dir / "docs";
    samples = fs::path(env.installData) / std::string(folder_layout::kSampleFolder);
    program = fs::path(env.installData) / std::string(folder_layout::kProgramName);
    projects = fs::path(env.documents) / std::string(folder_layout::kProjectsFolder);
    shell::setCurrentShell(&shellDouble);
  }
  // The current shell is a plain pointer to a member of this fixture. It is cleared before the
  // members are destroyed, so no later test can call through it.
  ~DemoProject() override { shell::setCurrentShell(nullptr); }

  // Built on first use and then kept, so a test can lay out its files first. A change to env after
  // the first call needs a SYSIO of its own, as the test with two machines makes.
  SYSIO& sysio() {
    if (!sysio_) {
      sysio_.emplace(user, nullptr, notices, env);
      sysio_->setCWD();
    }
    return *sysio_;
  }
  // Creates the parent folders as well, so a folder exists for a test only if something was put in
  // it. The first test never puts anything in the projects folder and still expects a copy there.
  static void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    testing_support::writeFile(path, bytes);
  }
  // Opens the demo project with a callback that records the path and reports success. A test that
  // needs a failed open has to call openDemoProject itself.
  std::string run(int language) {
    return openDemoProject(
        sysio(), language,
        [this](const std::string& p) {
          opened.push_back(p);
          return true;
        },
        notices);
  }
  // What the desktop's opener was given.
  std::vector<std::string> shown() const {
    // Joins the arguments of all recorded calls into one list. A path that was split at a space
    // would come out as two entries, so comparing with a one-element list also proves that it
    // travelled as one argument. The check on the program name is not fatal, so the list is still
    // returned after a mismatch.
    std::vector<std::string> out;
    for (const auto& c : shellDouble.calls) {
      EXPECT_EQ(c.program, "execute open");
      out.insert(out.end(), c.args.begin(), c.args.end());
    }
    return out;
  }

  testing_support::ScratchDir dir;
  testing_support::FakeEnvironment env;
  RecordingNotices notices;
  RecordingShell shellDouble;
  registry::Store user;
  fs::path samples, program, projects;
  // Grows with every open in a test; a test that runs several cases clears it between them.
  std::vector<std::string> opened;

 private:
  // Declared last and so destroyed first, while the registry store, notices and environment it was
  // given still exist.
  std::optional<SYSIO> sysio_;
};

TEST_F(DemoProject, TheSampleIsCopiedToTheUsersProjectsAndOpenedWithItsInstructions) {
  put(samples / "ZEQPDemo.spp", "the sample");
  put(program / "ZEQDemoInst.wrd", "instructions");
  // The result is the path of the user's copy, not of the sample it was made from, and the
  // callback gets the same path.
  EXPECT_EQ(run(0), (projects / "ZEQPDemo.spp").string());
  EXPECT_EQ(testing_support::readFile(projects / "ZEQPDemo.spp"), "the sample");
  EXPECT_EQ(opened, std::vector<std::string>{(projects / "ZEQPDemo.spp").string()});
  EXPECT_EQ(shown(), std::vector<std::string>{(program / "ZEQDemoInst.wrd").string()});
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(DemoProject, AProjectThatDoesNotOpenGetsNoInstructions) {
  put(samples / "ZEQPDemo.spp", "not a project");
  put(program / "ZEQDemoInst.wrd", "instructions");
  // The instructions file exists here, so the empty list of shell calls can only come from the
  // callback's false. The copy is still made the target of the open, but the result is empty. No
  // notice is expected either, since a second message would repeat what the open already said.
  const std::string result = openDemoProject(
      sysio(), 0,
      [this](const std::string& p) {
        opened.push_back(p);
        return false;  // the open has told the user why
      },
      notices);
  EXPECT_EQ(result, "");
  EXPECT_EQ(opened, std::vector<std::string>{(projects / "ZEQPDemo.spp").string()});
  EXPECT_TRUE(shellDouble.calls.empty());
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(DemoProject, TheUsersOwnCopyIsOpenedAsTheUserLeftIt) {
  put(samples / "ZEQPDemo.spp", "the sample");
  // The two files differ in content, so reading this one back shows whether the sample was written
  // over it.
  put(projects / "ZEQPDemo.spp", "the user's changes");
  run(0);
  EXPECT_EQ(testing_support::readFile(projects / "ZEQPDemo.spp"), "the user's changes");
  EXPECT_EQ(opened, std::vector<std::string>{(projects / "ZEQPDemo.spp").string()});
}

// No sample is put in the samples folder, so there is nothing to copy and the project in the
// program folder is opened in place. This must hold with a documents folder and without one.
TEST_F(DemoProject, WithoutACopyTheProgramFoldersProjectIsOpened) {
  struct Case {
    bool documents;  // the machine has a documents folder
  };
  for (const Case c : {Case{true}, Case{false}}) {
    opened.clear();
    // Nothing sets the folder back, so the case without documents has to come last.
    if (!c.documents) env.documents = "";
    put(program / "ZEQPDemo.spp", "the program's copy");
    DemoProject::put(program / "ZEQDemoInst.wrd", "instructions");
    // A fresh object for each case, because the environment differs between them and the fixture's
    // own object is kept once it is built.
    SYSIO s(user, nullptr, notices, env);
    s.setCWD();
    openDemoProject(
        s, 0,
        [this](const std::string& p) {
          opened.push_back(p);
          return true;
        },
        notices);
    EXPECT_EQ(opened, std::vector<std::string>{(program / "ZEQPDemo.spp").string()}) << c.documents;
    // The projects path was worked out in the constructor, so in the second case it still names
    // the folder below the former documents folder. Nothing may appear there in either case.
    EXPECT_FALSE(fs::exists(projects / "ZEQPDemo.spp"));
  }
}

TEST_F(DemoProject, WithNeitherTheMessageSaysSoInTheInterfaceLanguage) {
  // Indexed by the interface language, 0 or 1. The accented letter is written as its two UTF-8
  // bytes, so notice texts are compared as UTF-8, unlike the section titles further down, which
  // are ANSI.
  const std::string expected[] = {"Sorry, the demo project file is not available.",
                                  "Fichier de projet de d\xC3\xA9monstration pas disponible."};
  for (const int language : {0, 1}) {
    notices.shown.clear();
    EXPECT_EQ(run(language), "");
    // Fatal, because the next line reads the first notice.
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].text, expected[language]);
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(shellDouble.calls.empty());
}

TEST_F(DemoProject, AFrenchInterfaceOpensTheFrenchProject) {
  // Both samples are present, so a choice that ignored the language would show up as the wrong
  // path and the wrong content.
  put(samples / "ZEQPDemo.spp", "English");
  put(samples / "PLWPDemo.spp", "French");
  put(program / "PLWDemoInst.wrd", "instructions");
  run(1);
  EXPECT_EQ(opened, std::vector<std::string>{(projects / "PLWPDemo.spp").string()});
  EXPECT_EQ(testing_support::readFile(projects / "PLWPDemo.spp"), "French");
  EXPECT_FALSE(fs::exists(projects / "ZEQPDemo.spp"));
  EXPECT_EQ(shown(), std::vector<std::string>{(program / "PLWDemoInst.wrd").string()});
}

TEST_F(DemoProject, TheInstructionsGoToTheOpenerAsOneArgumentAndAFailureIsSaid) {
  // Quotes, spaces and a semicolon would each change the meaning of a command line put together as
  // text. The opener must receive the name unchanged as a single argument.
  const std::string odd = dir / "a \"quoted\" name; rm -rf x.wrd";
  EXPECT_EQ(openInWordPad(odd, notices), 1);
  EXPECT_EQ(shown(), std::vector<std::string>{odd});

  struct FailingShell final : shell::Shell {
    shell::RunResult run(const std::string&, const std::vector<std::string>&, bool, const std::string&) override {
      return {};
    }
    // A result of 31 has to count as a failure: openInWordPad then returns 0 instead of 1 and
    // shows one notice.
    int execute(const std::string&, const std::string&, const std::string&, const std::string&) override { return 31; }
  } failing;
  shell::setCurrentShell(&failing);
  EXPECT_EQ(openInWordPad(odd, notices), 0);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_FALSE(notices.shown[0].text.empty());
  // The failing shell is a local and ends with this test, so the fixture's double is put back
  // while the local still exists.
  shell::setCurrentShell(&shellDouble);
}

// ---- The projects the build made ----

struct BuiltProject {
  std::string name;
  std::uint8_t language;
  std::vector<std::string> numbers;  // formatted, in store order
  std::string structured;            // the number of the one structured section
};

TEST(BuiltDemoProjects, EachEditionHoldsItsSectionsInItsLanguage) {
  // Declared before the context, which keeps a pointer to it in its options, so it is destroyed
  // after the context.
  RecordingNotices notices;
  AppContext context{[&notices] {
    AppOptions o;
    o.notices = &notices;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  // Numbers are compared as whole lists, so a missing, extra or reordered section fails. The entry
  // 15400 has the five-digit form and is formatted without spaces, while the six-digit ones come
  // out in pairs.
  const BuiltProject projects[] = {
      {"ZEQPDemo.spp", 0, {"01 10 00", "03 30 00", "04 20 00", "07 92 00", "09 29 00", "15400"}, "07 92 00"},
      {"PLWPDemo.spp", 1, {"01 10 00", "03 30 00", "06 10 00", "09 29 00"}, "06 10 00"},
  };
  for (const BuiltProject& p : projects) {
    ZEQPIO& store = context.store();
    int slot = 0;
    ASSERT_EQ(store.openProjectFile(std::string(ZEQ_BUILT_DATA_DIR) + "/" + p.name, 1, slot), 0) << p.name;
    // The tables have to be loaded before the header's language and the sections are read from the
    // slot.
    ASSERT_EQ(store.loadProjectTables(slot), 0) << p.name;
    EXPECT_EQ(store.slot(slot).header->language, p.language) << p.name;
    std::vector<std::string> numbers;
    std::vector<std::string> structured;
    forEachSection(store, slot, [&](SectionHandle h, const SectionEntry& e) {
      numbers.push_back(section_number::formatNumber(e.desc));
      if (e.desc.type == formatkind::kStructured) structured.push_back(numbers.back());
      // Every section has its text, and its header reads.
      std::string text;
      int skip = 0;
      EXPECT_EQ(store.readSectionText(slot, store.recordFileOffset(h), nullptr, nullptr, text, nullptr, 0, &skip, 0),
                0);
      // A new reader for each section, so that nothing read from one header can make the next one
      // pass.
      HDRUtils reader;
      reader.layoutNumber = 1;
      reader.resetHeaderGrid();
      EXPECT_EQ(reader.loadHeader(nullptr, text, formatkind::kOther), 1) << p.name << " " << numbers.back();
      EXPECT_EQ(reader.loaded, 1) << p.name << " " << numbers.back();
    });
    EXPECT_EQ(numbers, p.numbers) << p.name;
    // Compared with a one-element list, so a second structured section fails as well as none.
    EXPECT_EQ(structured, std::vector<std::string>{p.structured}) << p.name;
    EXPECT_EQ(store.closeProject(slot), 0);
  }
  EXPECT_TRUE(notices.shown.empty());
}

// ---- The shipped demonstration sections ----

struct ShippedSection {
  const char* file;  // below resources/data/demo/
  int language;
  const char* number;  // formatted
  const char* title;   // ANSI, as the entry keeps it
};
// The order matters: the test on Add Master Files picks out the files of one language in this
// order and compares them with the order of the sections in the built project.
const ShippedSection kShipped[] = {
    {"011000.mas", 0, "01 10 00", "Summary of Work"},
    {"033000.mas", 0, "03 30 00", "Cast-in-Place Concrete"},
    {"042000.mas", 0, "04 20 00", "Unit Masonry"},
    {"079200.sgm", 0, "07 92 00", "Joint Sealants"},
    {"092900.mas", 0, "09 29 00", "Gypsum Board"},
    {"15400.mas", 0, "15400", "Plumbing Fixtures"},
    {"fr/011000.mas", 1, "01 10 00", "R\xE9sum\xE9 des travaux"},
    {"fr/033000.mas", 1, "03 30 00", "B\xE9ton coul\xE9 en place"},
    {"fr/061000.sgm", 1, "06 10 00", "Charpenterie"},
    {"fr/092900.mas", 1, "09 29 00", "Panneaux de gypse"},
};

std::string shippedPath(const ShippedSection& s) { return std::string(ZEQ_DEMO_SOURCE_DIR) + "/" + s.file; }

// Every shipped section reads as the program's own header reader reads a header, in its
// language: number, title, date and family title; and a native one's header block is
// exactly what the program's header builder lays out of what was read (layout 1, 3 x 72),
// so that rebuilding it changes no byte.
TEST(ShippedDemoSections, TheirHeadersAreTheProgramsOwnLayout) {
  AppContext context;
  for (const ShippedSection& s : kShipped) {
    SCOPED_TRACE(s.file);
    const std::string text = testing_support::readFile(shippedPath(s));
    ASSERT_FALSE(text.empty());
    HDRUtils h;
    HeaderLayout layout;
    h.headerLanguage = s.language;
    h.layoutNumber = 1;
    h.resetHeaderGrid();
    // Fills the layout that the header builder is given again at the end, so reading and
    // rebuilding use the same one.
    h.buildHeaderGrid(&layout);
    ASSERT_EQ(h.loadHeader(nullptr, text, formatkind::kOther), 1);
    ASSERT_EQ(h.loaded, 1);
    SectionDescription d;
    setNumberFromHeaderText(d, h.findSectionNumberText());
    EXPECT_EQ(section_number::formatNumber(d), s.number);
    static const ANSI_OEM_Cnvrt convert;
    std::string title = h.data.item(3);
    // The reader holds the title in the OEM code page and the table has it in ANSI, so each byte
    // is converted before the comparison. Plain ASCII titles would match either way; the accented
    // French ones would not.
    for (char& c : title) c = convert.toAnsi(c);
    EXPECT_EQ(title, s.title);
    EXPECT_EQ(h.data.item(6), "2006-06-30");
    // The remaining checks are about the native header block, so sections in another format stop
    // here.
    if (h.formatKind != formatkind::kNative) continue;
    EXPECT_EQ(h.data.item(1), familyTitleText(s.language));
    EXPECT_TRUE(h.readBlockIsHeader());
    EXPECT_EQ(h.parse.lineCount, 3);
    std::string rebuilt;
    std::size_t length = 0;
    ASSERT_EQ(h.storeZEQ1Header(&rebuilt, &length, text, layout), 0);
    // The reported length says how many bytes count, so the string is cut to it first. The
    // comparison then covers the whole file, the text after the header included.
    rebuilt.resize(length);
    EXPECT_EQ(rebuilt, text);
  }
}

// The build adds the sections with no number or title given: each entry of the built
// projects is what Add Master Files makes of the same file in a project of that language.
TEST(ShippedDemoSections, TheBuiltProjectsHoldWhatAddMasterFilesMakesOfTheirFiles) {
  RecordingNotices notices;
  AppContext context{[&notices] {
    AppOptions o;
    o.notices = &notices;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  ZEQPIO& store = context.store();
  testing_support::ScratchDir dir{"zeq-demo-walk"};
  for (const auto& [project, language] : {std::pair{"ZEQPDemo.spp", 0}, std::pair{"PLWPDemo.spp", 1}}) {
    SCOPED_TRACE(project);
    int built = 0;
    ASSERT_EQ(store.openProjectFile(std::string(ZEQ_BUILT_DATA_DIR) + "/" + project, 1, built), 0);
    ASSERT_EQ(store.loadProjectTables(built), 0);
    int walked = 0;
    // Two projects are now open in the same store: the built one, which is only read, and an empty
    // one of the same language, which receives each file in turn.
    ASSERT_EQ(store.createProjectSlot(0, walked, static_cast<std::uint8_t>(language), 0,
                                      dir / ("walk-" + std::string(project)), true),
              0);
    SystemPreferences prefs;
    Workspace::Parts parts;
    parts.store = &store;
    parts.preferences = &prefs;
    parts.transactions = &context.transactions();
    parts.notices = &notices;
    Workspace services(std::move(parts));
    std::vector<std::string> files;
    forEachSection(store, built, [&](SectionHandle h, const SectionEntry& e) {
      std::string name;
      // A fatal check inside this lambda leaves only the lambda, so the walk goes on with the next
      // section. The file list compared after the walk then shows what is missing.
      ASSERT_EQ(store.readSectionRecordText(h, name), 0);
      // The record text is the file's path below the demo source folder, such as fr/011000.mas, so
      // it serves both to find the file and to match the table.
      files.push_back(name);
      AddedSection added;
      ASSERT_EQ(addMasterFileToProject(services, walked, std::string(ZEQ_DEMO_SOURCE_DIR) + "/" + name, kAddedFile,
                                       std::nullopt, &added),
                0)
          << name;
      const SectionDescription& walk = store.getSectionRecord(added.handle)->desc;
      SCOPED_TRACE(name);
      EXPECT_EQ(section_number::formatNumber(e.desc), section_number::formatNumber(walk));
      EXPECT_EQ(e.desc.number, walk.number);
      EXPECT_EQ(e.desc.suffix1, walk.suffix1);
      EXPECT_EQ(e.desc.suffix2, walk.suffix2);
      EXPECT_EQ(e.desc.title.view(), walk.title.view());
      EXPECT_EQ(e.desc.dateText.view(), walk.dateText.view());
      EXPECT_EQ(e.desc.type, walk.type);
      EXPECT_EQ(e.desc.state, walk.state);
      EXPECT_EQ(e.desc.kind, walk.kind);
      EXPECT_EQ(e.desc.rest, walk.rest);  // the base name
      // And it is the number and title the shipped file names.
      for (const ShippedSection& s : kShipped)
        if (s.file == name) {
          EXPECT_EQ(section_number::formatNumber(e.desc), s.number);
          EXPECT_EQ(e.desc.title.view(), s.title);
        }
    });
    std::vector<std::string> expected;
    for (const ShippedSection& s : kShipped)
      if (s.language == language) expected.push_back(s.file);
    EXPECT_EQ(files, expected);
    EXPECT_EQ(store.closeProject(built), 0);
    // Closes the project that was filled, so the second language starts with no slot left over
    // from the first.
    store.closeAllProjects();
  }
  EXPECT_TRUE(notices.shown.empty());
}

// The list of contents of a built project takes its header from the first section's: the
// family title, the list's own title and number, the date, and nothing of a section body.
TEST(ShippedDemoSections, TheListOfContentsOfABuiltProjectHasAHeaderOfItsOwn) {
  RecordingNotices notices;
  AppContext context{[&notices] {
    AppOptions o;
    o.notices = &notices;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  ZEQPIO& store = context.store();
  testing_support::ScratchDir dir{"zeq-demo-loc"};
  for (const auto& [project, language] : {std::pair{"ZEQPDemo.spp", 0}, std::pair{"PLWPDemo.spp", 1}}) {
    SCOPED_TRACE(project);
    const std::string copy = dir / project;
    // Building the list adds a section to the project, so it is done on a copy.
    fs::copy_file(std::string(ZEQ_BUILT_DATA_DIR) + "/" + project, copy);
    int slot = 0;
    ASSERT_EQ(store.openProjectFile(copy, 2, slot), 0);
    ASSERT_EQ(store.loadProjectTables(slot), 0);
    SystemPreferences prefs;
    // The list takes its title from this language: the French pass expects the French title below.
    prefs.interfaceLanguage = language;
    Workspace::Parts parts;
    parts.store = &store;
    parts.preferences = &prefs;
    parts.transactions = &context.transactions();
    parts.notices = &notices;
    Workspace services(std::move(parts));
    const LocResult r = buildLOC(services, slot, 3);
    EXPECT_EQ(r.outcome, LocOutcome::added);
    std::vector<std::string> lines;
    // Splits off at most the first twelve lines, enough to reach the header. With "ab\r\ncd" the
    // first pass takes "ab" and moves to 4. The second finds no line end, takes the rest, "cd",
    // and moves to 6, the size, which ends the loop.
    for (std::size_t at = 0; at < r.text.size() && lines.size() < 12;) {
      const std::size_t end = r.text.find("\r\n", at);
      lines.push_back(r.text.substr(at, end - at));
      at = end == std::string::npos ? r.text.size() : end + 2;
    }
    // The id line and the rule, then the three header lines.
    const auto family = familyTitle(language);
    // Searches for the first line that starts with a zero byte and the first part of the family
    // title. The byte is made with a count because a string built from the literal "\0" would be
    // empty. Calling rfind with position 0 tests the start of the line only.
    std::size_t first = 0;
    while (first < lines.size() && lines[first].rfind(std::string(1, '\0') + std::string(family[0]), 0) != 0) ++first;
    // If no line matched, first equals the number of lines and this fails, so the three lines read
    // below always exist.
    ASSERT_LE(first + 3, lines.size()) << r.text;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string& header = lines[first + i];
      SCOPED_TRACE(header);
      EXPECT_EQ(header.rfind(std::string(1, '\0') + std::string(family[i]), 0), 0u);
      // A heading or a bracket in these lines would mean that text of the first section's body had
      // been taken along with its header.
      EXPECT_EQ(header.find("PART"), std::string::npos);
      EXPECT_EQ(header.find('['), std::string::npos);
    }
    // The list's text is in the OEM code page, where the accented letter of the French title is
    // the byte 8A.
    EXPECT_NE(lines[first].find(language == 0 ? "List of Contents" : "Table des mati\x8Ares"), std::string::npos);
    EXPECT_NE(lines[first].find("Section 00 01 11"), std::string::npos);
    EXPECT_NE(lines[first + 2].find("2006-06-30"), std::string::npos);
    store.closeAllProjects();
  }
  EXPECT_TRUE(notices.shown.empty());
}

// The five-digit section of the English project is renumbered through the built cross-walk:
// its header gives the number, and the section comes out with the 2004 number and its title.
TEST(ShippedDemoSections, TheOldNumberOfTheEnglishProjectIsRenumbered) {
  RecordingNotices notices;
  AppContext context{[&notices] {
    AppOptions o;
    o.notices = &notices;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  ZEQPIO& store = context.store();
  testing_support::ScratchDir dir{"zeq-demo-renumber"};
  const std::string copy = dir / "ZEQPDemo.spp";
  fs::copy_file(std::string(ZEQ_BUILT_DATA_DIR) + "/ZEQPDemo.spp", copy);
  int slot = 0;
  ASSERT_EQ(store.openProjectFile(copy, 2, slot), 0);
  ASSERT_EQ(store.loadProjectTables(slot), 0);
  store.slot(slot).autoSave = 1;
  // Starts as none, so that a project without the five-digit section fails at the check after the
  // walk and not inside the renumbering.
  SectionHandle old = SectionHandle::none();
  forEachLiveSection(store, slot, [&](SectionHandle h, const SectionEntry& e) {
    if (section_number::formatNumber(e.desc) == "15400") old = h;
  });
  ASSERT_FALSE(old.isNone());
  strings::StringBundle bundle;
  // Supplies the English texts for the report, which matters because the report is searched for
  // English words below.
  ASSERT_EQ(bundle.load(strings::bundlePath(ZEQ_SOURCE_DATA_DIR, 0)), 0);
  RenumberSettings settings;
  settings.texts = ReportTexts(&bundle, 0);
  settings.sectionTitlesPath = std::string(ZEQ_BUILT_DATA_DIR) + "/SectXref.mdb";
  CSuperReferenceIDList project;
  EXPECT_EQ(renumberProjectSections(store, old, &project, settings), 0);
  std::string report;
  // The lines are joined so that one search covers the whole report and a failure prints all of
  // it.
  for (const std::string& line : project.reportLines) report += line;
  EXPECT_EQ(report.find("not found"), std::string::npos) << report;
  std::vector<std::string> numbers;
  std::string title;
  // The sections are walked afresh and found by number, so the check does not depend on the old
  // handle still naming the section.
  forEachLiveSection(store, slot, [&](SectionHandle, const SectionEntry& e) {
    numbers.push_back(section_number::formatNumber(e.desc));
    if (numbers.back() == "22 40 00") title = std::string(e.desc.title.view());
  });
  // Together the two counts show that the section was renumbered in place: the old number is gone,
  // and the new one is there exactly once, not added beside it.
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "15400"), 0) << ::testing::PrintToString(numbers);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), "22 40 00"), 1) << ::testing::PrintToString(numbers);
  EXPECT_EQ(title, "Plumbing Fixtures");
  store.closeAllProjects();
  // Reports each notice as its own failure with its id and text, which says more than a failed
  // check for an empty list.
  for (const auto& n : notices.shown) ADD_FAILURE() << n.id << " " << n.text;
}

}  // namespace
}  // namespace zeq::ui
