// zeqtool project checkout / checkin run as a new user runs them: a project made with
// zeqtool, sections checked out to a file, edited, checked back in, and the project
// looked at again with text and dump.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "run_tool.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using zeqtool_test::readFile;
using zeqtool_test::RunResult;

using zeqtool_test::writeFile;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class ZeqtoolCheckout : public ::testing::Test {
 protected:
  void SetUp() override {
    project_ = (dir_ / "project.spp").string();
    // The data files go to the private folder under the runtime folder: one of our own,
    // so the test sees every file a run leaves behind.
    runtime_ = dir_ / "run";
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0) << std::strerror(errno);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }

  RunResult run(const std::vector<std::string>& args) { return zeqtool_test::runTool(dir_, args); }

  RunResult ok(const std::vector<std::string>& args) {
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return r;
  }

  // The data files of check-outs that are still lying in the private folder.
  std::vector<std::string> dataFiles() const {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(runtime_, ec); !ec && it != fs::end(it); it.increment(ec))
      if (it->path().extension() == ".spd") found.push_back(it->path().string());
    return found;
  }

  // A project with a structured section (03 30 00, from its .sgm) in position 0 and a
  // native one (03 31 00, a .mas with a real header naming that number) in position 1.
  void makeProject() {
    ok({"project", "new", project_, "--title", "Riverside Clinic"});
    const fs::path fixtures(ZEQ_FIXTURES_DIR);
    const fs::path native = dir_ / "033100.mas";
    writeFile(native,
              replaced(readFile(fixtures / "sgml" / "section_small.en.mas"), "Section 03 30 00", "Section 03 31 00"));
    EXPECT_EQ(ok({"project", "add", project_, "--number", "03 30 00", "--text",
                  (fixtures / "sgml" / "section_small.sgm").string()})
                  .out,
              "0000\n");
    EXPECT_EQ(ok({"project", "add", project_, "--number", "03 31 00", "--title", "Structural Concrete", "--text",
                  native.string()})
                  .out,
              "0001\n");
  }

  std::string text(const std::string& number) { return ok({"project", "text", project_, "--number", number}).out; }

  // Checks out to a file; the project and the private folder stay as they were.
  std::string checkout(const std::string& number) {
    const std::string before = readFile(project_);
    const fs::path out = dir_ / "out.txt";
    EXPECT_EQ(ok({"project", "checkout", project_, "--number", number, "--out", out.string()}).out, "");
    EXPECT_EQ(readFile(project_), before);
    EXPECT_FALSE(fs::exists(project_ + "-journal"));
    EXPECT_EQ(dataFiles(), std::vector<std::string>{});
    return readFile(out);
  }

  std::string checkin(const std::string& number, const std::string& bytes) {
    const fs::path from = dir_ / "edited.txt";
    writeFile(from, bytes);
    std::string out = ok({"project", "checkin", project_, "--number", number, "--from", from.string()}).out;
    EXPECT_EQ(dataFiles(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(project_ + "-journal"));
    return out;
  }

  // The dump's entry with that handle.
  json entry(const json& dump, const std::string& handle) {
    for (const json& d : dump["divisions"])
      for (const json& s : d["sections"])
        if (s["handle"] == handle) return s;
    ADD_FAILURE() << "no entry " << handle;
    return json::object();
  }

  json dump() { return json::parse(ok({"project", "dump", project_, "--json"}).out); }

  zeq::testing_support::ScratchDir scratch_{"zeqtool-checkout"};
  fs::path dir_{scratch_.path()};
  fs::path runtime_;
  std::string project_;
  zeq::testing_support::EnvGuard env_{"XDG_RUNTIME_DIR"};
};

TEST_F(ZeqtoolCheckout, EditedSectionsComeBackAsNewVersionsThatSucceedTheOld) {
  makeProject();

  // An existing longer output file is replaced, not overwritten in part.
  writeFile(dir_ / "out.txt", std::string(100000, 'x'));
  // The native section's data file is its stored text, format line first.
  const std::string native = checkout("03 31 00");
  EXPECT_EQ(native, text("03 31 00"));
  // The structured one is laid out as line-pair text for the editor.
  const std::string structured = checkout("03 30 00");
  EXPECT_EQ(structured.find("<sect"), std::string::npos);
  EXPECT_NE(structured.find("PART 2 - PRODUCTS"), std::string::npos) << structured;

  const std::string nativeEdit = replaced(native, "Aggregates.", "Crushed aggregates.");
  const std::string structuredEdit = replaced(structured, "Water.", "Potable water.");
  EXPECT_EQ(checkin("03 31 00", nativeEdit), "0002\n");
  EXPECT_EQ(checkin("03 30 00", structuredEdit), "0003\n");
  EXPECT_EQ(text("03 31 00"), nativeEdit);
  EXPECT_EQ(text("03 30 00"), structuredEdit);

  json d = dump();
  // The native original is stamped and names its successor; the new version links back.
  const json oldNative = entry(d, "0001");
  const json newNative = entry(d, "0002");
  EXPECT_FALSE(oldNative["edit"].is_null());
  EXPECT_EQ(oldNative["successors"][0], 2);
  EXPECT_EQ(oldNative["baseCode"], 2);
  EXPECT_EQ(newNative["linkWord"], 0x8001);
  EXPECT_EQ(newNative["baseCode"], 2);
  EXPECT_TRUE(newNative["edit"].is_null());
  EXPECT_EQ(newNative["state"], 4);
  EXPECT_EQ(newNative["number"], "03 31 00");
  // The structured master is never stamped; its line-pair working copy follows it in the
  // table, so the number now finds the copy.
  const json master = entry(d, "0000");
  const json copy = entry(d, "0003");
  EXPECT_TRUE(master["edit"].is_null());
  EXPECT_EQ(master["type"], 1);
  EXPECT_EQ(master["successors"][0], 3);
  EXPECT_EQ(copy["linkWord"], 0x8000);
  EXPECT_EQ(copy["type"], 0);

  // A second round takes the newest version: the chain grows by one.
  const std::string again = checkout("03 31 00");
  EXPECT_EQ(again, nativeEdit);
  const std::string secondEdit = replaced(again, "Crushed aggregates.", "Washed aggregates.");
  EXPECT_EQ(checkin("03 31 00", secondEdit), "0004\n");
  EXPECT_EQ(text("03 31 00"), secondEdit);
  d = dump();
  EXPECT_FALSE(entry(d, "0002")["edit"].is_null());
  EXPECT_EQ(entry(d, "0002")["successors"][0], 4);
  EXPECT_EQ(entry(d, "0004")["linkWord"], 0x8002);
  // Every version of the chain names its newest as the base.
  for (const char* h : {"0001", "0002", "0004"}) EXPECT_EQ(entry(d, h)["baseCode"], 4) << h;
}

TEST_F(ZeqtoolCheckout, FailuresLeaveTheProjectAndTheTemporaryFolderAsTheyWere) {
  makeProject();
  const std::string out = (dir_ / "never.txt").string();
  const std::string edited = (dir_ / "edited.txt").string();
  writeFile(edited, text("03 31 00"));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases{
      {"checkout of an unknown number",
       {"project", "checkout", project_, "--number", "09 99 00", "--out", out},
       1,
       "project checkout: no live section numbered \"09 99 00\""},
      {"checkin of an unknown number",
       {"project", "checkin", project_, "--number", "09 99 00", "--from", edited},
       1,
       "project checkin: no live section numbered \"09 99 00\""},
      {"checkin from a missing file",
       {"project", "checkin", project_, "--number", "03 31 00", "--from", (dir_ / "gone.txt").string()},
       1,
       "rc=-40"},
      {"checkout without --out", {"project", "checkout", project_, "--number", "03 31 00"}, 2, "needs --out"},
      {"checkin without --from", {"project", "checkin", project_, "--number", "03 31 00"}, 2, "needs --from"},
      {"checkin with --out",
       {"project", "checkin", project_, "--number", "03 31 00", "--out", out},
       2,
       "unknown option '--out'"},
  };
  const std::string before = readFile(project_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(project_), before);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(dataFiles(), std::vector<std::string>{});
  }
}

// The check-in is the window's: the new version takes the page count the editor lays the
// saved text out on, and a text that is already in adds no version and leaves the file as
// it was.
TEST_F(ZeqtoolCheckout, ACheckInRecordsThePagesAndATextAlreadyInAddsNothing) {
  makeProject();
  std::string longer = checkout("03 31 00");
  // Well past three pages of the editor's layout (about 57 rows a page).
  for (int i = 1; i <= 200; ++i) longer += "\x01" + std::to_string(i) + ". Added item of the work.\r\n";
  EXPECT_EQ(checkin("03 31 00", longer), "0002\n");
  json d = dump();
  EXPECT_GE(entry(d, "0002")["pageCount"].get<int>(), 4);
  EXPECT_LT(entry(d, "0001")["pageCount"].get<int>(), 4) << "the earlier version keeps its own";

  const std::string before = readFile(project_);
  EXPECT_EQ(checkin("03 31 00", longer), "0002\n") << "the section's current version";
  EXPECT_EQ(readFile(project_), before);
  EXPECT_EQ(text("03 31 00"), longer);
}

}  // namespace
