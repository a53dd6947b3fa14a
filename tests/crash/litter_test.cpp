// What a save-as or an import killed while it wrote leaves beside its target,
// "NAME.spp.tmp<pid>-<start>-<n>", goes at the next open of any project in that folder,
// not only at a later save to the same name. Only what an ended process made: a live
// process's file, a file someone holds locked, a link, a file with a second name, a file
// of another user, a folder and names of another form all stay.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/file.hpp"
#include "tests/crash/crash_support.hpp"

namespace zeq::crashtest {
namespace {

// The start of a live process as /proc tells it (clock ticks since the boot), as the
// names of the files it makes carry it.
std::optional<unsigned long long> startOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // The fields after the name start with the third; the start is the 22nd.
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return std::nullopt;
  return std::stoull(field);
}

// A process that lives until the test ends it.
class LiveProcess {
 public:
  explicit LiveProcess(const std::string& scratch)
      : pid_(testing_support::spawnProgram({"/usr/bin/tail", "-f", "/dev/null"},
                                           testing_support::environmentWithout({}), scratch + "/live.out",
                                           scratch + "/live.err")) {}
  ~LiveProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  LiveProcess(const LiveProcess&) = delete;
  LiveProcess& operator=(const LiveProcess&) = delete;
  // "<pid>-<start>-" as its files' names carry it, empty when it cannot be told.
  std::string maker() const {
    const std::optional<unsigned long long> start = pid_ > 0 ? startOf(pid_) : std::nullopt;
    return start ? std::to_string(pid_) + "-" + std::to_string(*start) + "-" : std::string();
  }

 private:
  pid_t pid_;
};

// A one-entry old project and its section's text.
std::string oldProjectEntry() {
  std::string e(791, '\0');
  e[0] = 1;
  const std::string file = "SECT1.MAS";
  e[4] = static_cast<char>(file.size());
  e.replace(5, file.size(), file);
  const std::string title = "Imported";
  e[260] = static_cast<char>(title.size());
  e.replace(261, title.size(), title);
  e[789] = 0x21;
  return e;
}

// Its resources: one string chunk (tag, 16-bit id, 32-bit length, data).
std::string oldProjectResources() {
  const std::string data = "x";
  std::string c = "STR ";
  c += '\x01';
  c += '\0';
  for (int i = 0; i < 4; ++i) c += static_cast<char>(data.size() >> (8 * i));
  return c + data;
}

// How the writer that is killed got to leave its temporary file.
struct Killing {
  const char* what;
  std::function<std::vector<std::string>(const fs::path& dir)> args;  // zeqtool's arguments
};

// How the project beside the litter is opened next.
enum class Opener { Zeqtool, Store };

class LitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "home");
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "elsewhere");
    makeSeed(dir_ / "source.spp", 3, "Source");
    makeSeed(dir_ / "other.spp", 1, "Other");
    writeFile(dir_ / "OLD.prj", oldProjectEntry());
    writeFile(dir_ / "OLD.res", oldProjectResources());
    writeFile(dir_ / "sect1.mas", "section one\r\n");
  }

  std::vector<std::string> env() const {
    return {"XDG_RUNTIME_DIR=" + (dir_ / "tmp"), "HOME=" + (dir_ / "home"), "XDG_CONFIG_HOME=" + (dir_ / "home/config"),
            "XDG_CONFIG_DIRS=" + (dir_ / "etc")};
  }
  int zeqtool(const std::vector<std::string>& args, std::vector<std::string> more = {}) {
    std::vector<std::string> all = env();
    all.insert(all.end(), more.begin(), more.end());
    return runProgram(ZEQTOOL_CRASH_PATH, args, all, dir_ / "tool.out", dir_ / "tool.err");
  }
  // The names in the scratch folder that hold ".spp.tmp".
  std::vector<std::string> marked() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.path().filename().string().find(".spp.tmp") != std::string::npos)
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  void removeMarked() {
    for (const std::string& name : marked()) fs::remove_all(dir_ / name);
  }

  ScratchDir dir_;
};

TEST_F(LitterTest, TheNextOpenInTheFolderSweepsWhatKilledWritersLeft) {
  const Killing killings[] = {
      {"a save-as", [](const fs::path& d) { return std::vector<std::string>{"project", "save-as", d / "source.spp",
                                                                             d / "copy.spp"}; }},
      {"an import", [](const fs::path& d) { return std::vector<std::string>{"project", "import-old", d / "OLD.prj",
                                                                             d / "imported.spp"}; }},
  };
  LiveProcess live(dir_.path());
  const std::string liveMaker = live.maker();
  ASSERT_FALSE(liveMaker.empty());
  const bool mayGiveAway = ::geteuid() == 0;
  std::unique_ptr<files::File> lockHolder;

  for (const Killing& k : killings) {
    for (Opener opener : {Opener::Zeqtool, Opener::Store}) {
      SCOPED_TRACE(std::string(k.what) + (opener == Opener::Zeqtool ? ", opened by zeqtool" : ", opened in process"));
      const std::vector<std::string> args = k.args(dir_.path());
      // The points of the whole command, then a kill at each until one leaves litter.
      removeMarked();
      fs::remove(dir_ / "copy.spp");
      fs::remove(dir_ / "imported.spp");
      ASSERT_EQ(zeqtool(args, {"ZEQ_CRASH_POINTS=" + (dir_ / "points")}), 0) << readFile(dir_ / "tool.err");
      const long points = std::stol(readFile(dir_ / "points"));
      std::string litter;
      for (long n = 1; n <= points && litter.empty(); ++n) {
        removeMarked();
        fs::remove(dir_ / "copy.spp");
        fs::remove(dir_ / "imported.spp");
        ASSERT_EQ(zeqtool(args, {"ZEQ_CRASH_KILL_AT=" + std::to_string(n)}), 128 + SIGKILL)
            << readFile(dir_ / "tool.err");
        const std::vector<std::string> left = marked();
        if (!left.empty()) litter = left.front();
      }
      ASSERT_FALSE(litter.empty()) << "no kill left a temporary file";
      // "NAME.spp.tmp" + the killed maker "<pid>-<start>-" + the attempt.
      const std::size_t at = litter.find(".spp.tmp") + 8;
      const std::string dead = litter.substr(at, litter.rfind('-') + 1 - at);

      // What must stay: made by a live process, held locked, a link to a file of ours, a
      // file with a second name, a folder, names of another form, and a file of another user.
      std::vector<std::string> stay;
      auto plant = [&](const std::string& name, const std::string& bytes = "kept") {
        writeFile(dir_ / name, bytes);
        stay.push_back(name);
      };
      plant("live.spp.tmp" + liveMaker + "0");
      plant("locked.spp.tmp" + dead + "0");
      ASSERT_EQ(files::PosixFile::openExisting(dir_ / ("locked.spp.tmp" + dead + "0"), files::Access::ReadWrite,
                                               lockHolder),
                0);
      ASSERT_EQ(lockHolder->tryLockWholeFile(), 0);
      writeFile(dir_ / "elsewhere/target.spp", "a file the link points to");
      fs::create_symlink(dir_ / "elsewhere/target.spp", dir_ / ("link.spp.tmp" + dead + "0"));
      stay.push_back("link.spp.tmp" + dead + "0");
      writeFile(dir_ / "elsewhere/twice.spp", "a file of two names");
      fs::create_hard_link(dir_ / "elsewhere/twice.spp", dir_ / ("twice.spp.tmp" + dead + "0"));
      stay.push_back("twice.spp.tmp" + dead + "0");
      fs::create_directory(dir_ / ("folder.spp.tmp" + dead + "0"));
      stay.push_back("folder.spp.tmp" + dead + "0");
      plant("odd.spp.tmp" + dead + "0x");
      plant("notes.spp.tmpdraft");
      if (mayGiveAway) {
        plant("theirs.spp.tmp" + dead + "0");
        ASSERT_EQ(::chown((dir_ / ("theirs.spp.tmp" + dead + "0")).c_str(), 65534, 65534), 0);
      }
      std::sort(stay.begin(), stay.end());

      // Another project of that folder is opened.
      if (opener == Opener::Zeqtool) {
        EXPECT_EQ(zeqtool({"project", "dump", dir_ / "other.spp"}), 0) << readFile(dir_ / "tool.err");
      } else {
        ZEQPIO store;
        int slot = 0;
        EXPECT_EQ(store.openProjectFile(dir_ / "other.spp", 2, slot), 0);
        if (slot != 0) {
          EXPECT_EQ(store.closeProjectDiscarding(slot), 0);
        }
      }
      EXPECT_EQ(marked(), stay) << "the killed writer's " << litter << " should be the only one gone";
      EXPECT_EQ(readFile(dir_ / "elsewhere/target.spp"), "a file the link points to");
      EXPECT_EQ(readFile(dir_ / "elsewhere/twice.spp"), "a file of two names");
      lockHolder.reset();
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zeq::crashtest
