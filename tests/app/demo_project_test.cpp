#include "app/demo_project.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.hpp"
#include "platform/shell/shell.hpp"
#include "store/app_context.hpp"
#include "store/folder_layout.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"
#include "store/settings_store.hpp"
#include "tests/app/ui_doubles.hpp"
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
  DemoProject() : user(dir / "registry", true) {
    user.beginBatch();
    env.installData = dir / "share";
    env.documents = dir / "docs";
    samples = fs::path(env.installData) / std::string(folder_layout::kSampleFolder);
    program = fs::path(env.installData) / std::string(folder_layout::kProgramName);
    projects = fs::path(env.documents) / std::string(folder_layout::kProjectsFolder);
    shell::setCurrentShell(&shellDouble);
  }
  ~DemoProject() override { shell::setCurrentShell(nullptr); }

  SYSIO& sysio() {
    if (!sysio_) {
      sysio_.emplace(user, nullptr, notices, env);
      sysio_->setCWD();
    }
    return *sysio_;
  }
  static void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    testing_support::writeFile(path, bytes);
  }
  std::string run(int language) {
    return openDemoProject(sysio(), language, [this](const std::string& p) {
      opened.push_back(p);
      return true;
    }, notices);
  }
  // What the desktop's opener was given.
  std::vector<std::string> shown() const {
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
  std::vector<std::string> opened;

 private:
  std::optional<SYSIO> sysio_;
};

TEST_F(DemoProject, TheSampleIsCopiedToTheUsersProjectsAndOpenedWithItsInstructions) {
  put(samples / "ZEQPDemo.spp", "the sample");
  put(program / "ZEQDemoInst.wrd", "instructions");
  EXPECT_EQ(run(0), (projects / "ZEQPDemo.spp").string());
  EXPECT_EQ(testing_support::readFile(projects / "ZEQPDemo.spp"), "the sample");
  EXPECT_EQ(opened, std::vector<std::string>{(projects / "ZEQPDemo.spp").string()});
  EXPECT_EQ(shown(), std::vector<std::string>{(program / "ZEQDemoInst.wrd").string()});
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(DemoProject, AProjectThatDoesNotOpenGetsNoInstructions) {
  put(samples / "ZEQPDemo.spp", "not a project");
  put(program / "ZEQDemoInst.wrd", "instructions");
  const std::string result = openDemoProject(sysio(), 0, [this](const std::string& p) {
    opened.push_back(p);
    return false;  // the open has told the user why
  }, notices);
  EXPECT_EQ(result, "");
  EXPECT_EQ(opened, std::vector<std::string>{(projects / "ZEQPDemo.spp").string()});
  EXPECT_TRUE(shellDouble.calls.empty());
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(DemoProject, TheUsersOwnCopyIsOpenedAsTheUserLeftIt) {
  put(samples / "ZEQPDemo.spp", "the sample");
  put(projects / "ZEQPDemo.spp", "the user's changes");
  run(0);
  EXPECT_EQ(testing_support::readFile(projects / "ZEQPDemo.spp"), "the user's changes");
  EXPECT_EQ(opened, std::vector<std::string>{(projects / "ZEQPDemo.spp").string()});
}

TEST_F(DemoProject, WithoutACopyTheProgramFoldersProjectIsOpened) {
  struct Case {
    bool documents;  // the machine has a documents folder
  };
  for (const Case c : {Case{true}, Case{false}}) {
    opened.clear();
    if (!c.documents) env.documents = "";
    put(program / "ZEQPDemo.spp", "the program's copy");
    DemoProject::put(program / "ZEQDemoInst.wrd", "instructions");
    SYSIO s(user, nullptr, notices, env);
    s.setCWD();
    openDemoProject(s, 0, [this](const std::string& p) {
      opened.push_back(p);
      return true;
    }, notices);
    EXPECT_EQ(opened, std::vector<std::string>{(program / "ZEQPDemo.spp").string()}) << c.documents;
    EXPECT_FALSE(fs::exists(projects / "ZEQPDemo.spp"));
  }
}

TEST_F(DemoProject, WithNeitherTheMessageSaysSoInTheInterfaceLanguage) {
  const std::string expected[] = {"Sorry, the demo project file is not available.",
                                  "Fichier de projet de d\xC3\xA9monstration pas disponible."};
  for (const int language : {0, 1}) {
    notices.shown.clear();
    EXPECT_EQ(run(language), "");
    ASSERT_EQ(notices.shown.size(), 1u);
    EXPECT_EQ(notices.shown[0].text, expected[language]);
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(shellDouble.calls.empty());
}

TEST_F(DemoProject, AFrenchInterfaceOpensTheFrenchProject) {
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
  const std::string odd = dir / "a \"quoted\" name; rm -rf x.wrd";
  EXPECT_EQ(openInWordPad(odd, notices), 1);
  EXPECT_EQ(shown(), std::vector<std::string>{odd});

  struct FailingShell final : shell::Shell {
    shell::RunResult run(const std::string&, const std::vector<std::string>&, bool, const std::string&) override {
      return {};
    }
    int execute(const std::string&, const std::string&, const std::string&, const std::string&) override {
      return 31;
    }
  } failing;
  shell::setCurrentShell(&failing);
  EXPECT_EQ(openInWordPad(odd, notices), 0);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_FALSE(notices.shown[0].text.empty());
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
  RecordingNotices notices;
  AppContext context{[&notices] {
    AppOptions o;
    o.notices = &notices;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  const BuiltProject projects[] = {
      {"ZEQPDemo.spp", 0, {"01 10 00", "03 30 00", "04 20 00", "07 92 00", "09 29 00", "15400"}, "07 92 00"},
      {"PLWPDemo.spp", 1, {"01 10 00", "03 30 00", "06 10 00", "09 29 00"}, "06 10 00"},
  };
  for (const BuiltProject& p : projects) {
    ZEQPIO& store = context.store();
    int slot = 0;
    ASSERT_EQ(store.openProjectFile(std::string(ZEQ_BUILT_DATA_DIR) + "/" + p.name, 1, slot), 0) << p.name;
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
      EXPECT_EQ(store.readSectionText(slot, store.recordFileOffset(h), nullptr, nullptr, text, nullptr, 0, &skip, 0), 0);
      HDRUtils reader;
      reader.layoutNumber = 1;
      reader.resetHeaderGrid();
      EXPECT_EQ(reader.loadHeader(nullptr, text, formatkind::kOther), 1) << p.name << " " << numbers.back();
      EXPECT_EQ(reader.loaded, 1) << p.name << " " << numbers.back();
    });
    EXPECT_EQ(numbers, p.numbers) << p.name;
    EXPECT_EQ(structured, std::vector<std::string>{p.structured}) << p.name;
    EXPECT_EQ(store.closeProject(slot), 0);
  }
  EXPECT_TRUE(notices.shown.empty());
}

}  // namespace
}  // namespace zeq::ui
