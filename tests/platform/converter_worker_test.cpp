/*
 * Checks which module files the loader agrees to open, and how a conversion on its own thread
 * hands over bytes, fails, is cancelled and ends. The loader tests build a folder on disk, vary a
 * mode, an owner or a link, and compare what load() and exists() answer. The worker tests share a
 * fixture that loads the scripted module; the document's script then decides what the module does
 * while the test reads or writes through the worker. One conversion holds a global slot until it
 * ends, so a start() made before that is answered busy.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "platform/converters/conversion_worker.hpp"
#include "platform/converters/converter_module.hpp"
#include "platform/converters/manual_reset_event.hpp"
#include "platform/trace/trace.hpp"
#include "tests/platform/converter_fixture.hpp"

namespace zeq::converters {
namespace {

using testing_support::ConverterFolder;

constexpr const char* kName = "WRITE32.WPC";

// Everything a forward conversion gives, read in pieces of `chunk` bytes.
std::string readAll(ConversionWorker& worker, std::size_t chunk, long& lastResult) {
  // Reads until a result of 0 or less and leaves that result in lastResult, so that the caller can
  // tell a clean end (0) from a failure code.
  std::string out;
  std::string buf(chunk, 0);
  for (;;) {
    lastResult = worker.read(buf.data(), chunk);
    if (lastResult <= 0) break;
    // Appends only the bytes this read reported: the last piece is usually shorter than the
    // buffer, as with 4096 bytes read in pieces of 1000, where 96 are left over.
    out.append(buf.data(), static_cast<std::size_t>(lastResult));
  }
  return out;
}

// The first wait may begin before or after the other thread sets the event and must return in both
// cases. Joining the setter before the second wait shows that this one returns because of the
// state kept, not because of a new set().
TEST(ManualResetEvent, StaysSetUntilReset) {
  ManualResetEvent event;
  EXPECT_FALSE(event.isSet());
  std::thread setter([&] { event.set(); });
  event.wait();
  setter.join();
  event.wait();  // still set: a second wait returns at once
  EXPECT_TRUE(event.isSet());
  event.reset();
  EXPECT_FALSE(event.isSet());
}

// One way to lay out the converter folder and what the loader must make of it. The two flags
// differ only for a file that passes the checks on its place and mode but is no library: exists()
// says yes, load() gives null.
struct LoaderCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  // A plain function pointer, so a lambda given here can capture nothing; the cases reach the file
  // name through the constant kName.
  void (*arrange)(const ConverterFolder&);
  bool loads;
  bool exists;  // present and trusted, library or not
};

class ConverterLoaderCases : public ::testing::TestWithParam<LoaderCase> {};

// Every case asks for the same name in a fresh folder, so the arrangement alone decides the
// outcome.
TEST_P(ConverterLoaderCases, LoadsOnlyTrustedModules) {
  ConverterFolder dir;
  GetParam().arrange(dir);
  ConverterLoader loader({dir.folder()});
  trace::Capture capture;
  const auto module = loader.load(kName);
  EXPECT_EQ(module != nullptr, GetParam().loads);
  EXPECT_EQ(loader.exists(kName), GetParam().exists);
}

// The modes are set with chmod because the mode given at creation is cut down by the umask, which
// would make 0777 come out as 0755 under the usual 022. The Fifo case has no writer: an open for
// reading that blocks would hang there instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Modules, ConverterLoaderCases,
    ::testing::Values(
        LoaderCase{"PrivateFolder", [](const ConverterFolder& d) { d.install(kName); }, true, true},
        LoaderCase{"Missing", [](const ConverterFolder&) {}, false, false},
        LoaderCase{"WorldWritableFolder",
                   [](const ConverterFolder& d) {
                     // The module itself is installed as in PrivateFolder, so the folder's mode is
                     // the only reason left to refuse it.
                     d.install(kName);
                     ::chmod(d.folder().c_str(), 0777);
                   },
                   false, false},
        LoaderCase{"GroupWritableFolder",
                   [](const ConverterFolder& d) {
                     // 0775 lets the group write but not others, which is already enough for a
                     // refusal.
                     d.install(kName);
                     ::chmod(d.folder().c_str(), 0775);
                   },
                   false, false},
        LoaderCase{"GroupWritableModule", [](const ConverterFolder& d) { ::chmod(d.install(kName).c_str(), 0775); },
                   false, false},
        LoaderCase{"LinkIntoWorldWritableFolder",
                   [](const ConverterFolder& d) {
                     // The converter folder keeps its mode 0755 here; what is open to everyone is
                     // the folder the link leads to.
                     const std::string open = d.path("open");
                     std::filesystem::create_directory(open);
                     std::filesystem::copy_file(testing_support::kScriptedModule, open + "/m.so");
                     ::chmod(open.c_str(), 0777);
                     // The first argument is what the link names, the second is the link itself,
                     // placed under the name the loader looks for.
                     std::filesystem::create_symlink(open + "/m.so", d.folder() + "/" + kName);
                   },
                   false, false},
        // A link is never followed, wherever it leads: what it names can change after
        // the check.
        LoaderCase{"LinkIntoPrivateFolder",
                   [](const ConverterFolder& d) {
                     // The target is a module in the same private folder that would load under its
                     // own name, so the refusal can only come from the link.
                     const std::string target = d.install("one.so");
                     std::filesystem::create_symlink(target, d.folder() + "/" + kName);
                   },
                   false, false},
        LoaderCase{"Fifo", [](const ConverterFolder& d) { ::mkfifo((d.folder() + "/" + kName).c_str(), 0644); }, false,
                   false},
        LoaderCase{"FolderOfThatName",
                   [](const ConverterFolder& d) { std::filesystem::create_directory(d.folder() + "/" + kName); }, false,
                   false},
        LoaderCase{"NotALibrary",
                   [](const ConverterFolder& d) {
                     const std::string p = d.folder() + "/" + kName;
                     // The temporary stream is destroyed at the end of this statement, so the text
                     // is written and the file closed before the mode is set.
                     std::ofstream(p) << "not a library";
                     ::chmod(p.c_str(), 0644);
                   },
                   false, true}),
    [](const ::testing::TestParamInfo<LoaderCase>& param) { return std::string(param.param.name); });

// The folders above the converter folder: one that others can write lets them swap the
// converter folder for one of their own, unless it is sticky (as /tmp is), where only an
// entry's owner may rename it.
struct AncestorCase {
  const char* name;
  // The mode of the folder above the converter folder. 01777 is the sticky bit 01000 added to
  // 0777.
  mode_t parentMode;
  bool otherOwner;  // the parent belongs to another user (needs root to arrange)
  // Expected of load() and of exists() alike: an unsuitable parent hides the module altogether.
  bool loads;
};

class ConverterLoaderAncestors : public ::testing::TestWithParam<AncestorCase> {};

// The converter folder and the module are both 0755 in every case; only the mode and the owner of
// the folder above them change.
TEST_P(ConverterLoaderAncestors, RefuseAFolderOthersCanSwap) {
  const AncestorCase& c = GetParam();
  testing_support::ScratchDir scratch;
  const std::string parent = scratch / "shared";
  const std::string folder = parent + "/converters";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  std::filesystem::copy_file(testing_support::kScriptedModule, folder + "/" + kName);
  ::chmod((folder + "/" + kName).c_str(), 0755);
  ::chmod(parent.c_str(), c.parentMode);
  if (c.otherOwner) {
    // GTEST_SKIP returns from the test body, so without root the cases with another owner end here
    // and check nothing further.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    ASSERT_EQ(::chown(parent.c_str(), 54321, 54321), 0);
  }
  ConverterLoader loader({folder});
  trace::Capture capture;
  EXPECT_EQ(loader.load(kName) != nullptr, c.loads);
  EXPECT_EQ(loader.exists(kName), c.loads);
  if (!c.loads) {
    // Must come before back(), which is undefined on an empty list; an ASSERT leaves the test when
    // it fails.
    ASSERT_FALSE(capture.lines().empty());
    EXPECT_NE(capture.lines().back().find("folder " + parent), std::string::npos) << capture.lines().back();
  }
}

// The sticky bit helps only while the folder is ours: 01777 loads under our own user and is
// refused under another, whose owner may still rename the entries. For the same reason 0755 is
// refused when another user owns the folder, though nobody else can write it.
INSTANTIATE_TEST_SUITE_P(
    Parents, ConverterLoaderAncestors,
    ::testing::Values(AncestorCase{"Private", 0755, false, true}, AncestorCase{"WorldWritable", 0777, false, false},
                      AncestorCase{"GroupWritable", 0775, false, false},
                      AncestorCase{"StickyAndOurs", 01777, false, true},
                      AncestorCase{"StickyOfAnotherUser", 01777, true, false},
                      AncestorCase{"PrivateOfAnotherUser", 0755, true, false}),
    [](const ::testing::TestParamInfo<AncestorCase>& param) { return std::string(param.param.name); });

TEST(ConverterLoader, AFolderReachedThroughALinkIsRefused) {
  ConverterFolder dir;
  dir.install(kName);
  const std::string linked = dir.path("linked");
  std::filesystem::create_directory_symlink(dir.folder(), linked);
  trace::Capture capture;
  EXPECT_EQ(ConverterLoader({linked}).load(kName), nullptr);
  // With "/." at the end the last part of the path is the real folder and no longer the link, so a
  // check of the last part alone would miss it.
  EXPECT_EQ(ConverterLoader({linked + "/."}).load(kName), nullptr);
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_NE(capture.lines().back().find("is a link"), std::string::npos) << capture.lines().back();
  // The same folder under its own path loads, which leaves the link as the only cause of the
  // refusals above.
  EXPECT_NE(ConverterLoader({dir.folder()}).load(kName), nullptr);
}

// What loads is the file that was checked: a module put in its place after the check (as
// a rename by someone who can write the folder would) is not what runs.
TEST(ConverterLoader, AModuleSwappedAfterTheCheckIsNotWhatLoads) {
  ConverterFolder dir;
  dir.install(kName);
  ConverterLoader loader({dir.folder()});
  // Opening and loading are taken apart here to make room for the swap between them; load(kName)
  // offers no such gap.
  CheckedModuleFile checked = loader.open(kName);
  ASSERT_TRUE(checked.valid());
  EXPECT_EQ(checked.path(), dir.folder() + "/" + kName);

  // The other build has no format test, which tells the two apart.
  const std::string other = dir.install("other.so", testing_support::kScriptedModuleWithoutFormatTest);
  // The rename replaces the folder's entry only. A file that is already open keeps its old
  // content, although its name now leads to the other build.
  ASSERT_EQ(::rename(other.c_str(), (dir.folder() + "/" + kName).c_str()), 0);

  // The checked file is moved into load() and must not be used after this line.
  const auto module = loader.load(std::move(checked));
  ASSERT_NE(module, nullptr);
  EXPECT_NE(module->isFormatCorrect, nullptr);
  EXPECT_EQ(module->path(), dir.folder() + "/" + kName);
  // A new load by name finds the other build, which proves that the swap really took place.
  const auto now = loader.load(kName);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->isFormatCorrect, nullptr);
}

// Modules loaded one after the other through descriptors are each the one asked for,
// also when an earlier one stays loaded after it is closed.
TEST(ConverterLoader, ModulesLoadedInTurnAreEachTheirOwn) {
  ConverterFolder dir;
  dir.install("WITH.WPC");
  dir.install("WITHOUT.WPC", testing_support::kScriptedModuleWithoutFormatTest);
  ConverterLoader loader({dir.folder()});
  // Each module here is a temporary that is gone at the end of its statement, so the two builds
  // are loaded and released in turn.
  for (int round = 0; round < 3; ++round) {
    EXPECT_NE(loader.load("WITH.WPC")->isFormatCorrect, nullptr) << round;
    EXPECT_EQ(loader.load("WITHOUT.WPC")->isFormatCorrect, nullptr) << round;
  }
  // Now both modules are held at the same time, and neither may be given the entry points of the
  // other.
  const auto with = loader.load("WITH.WPC");
  const auto without = loader.load("WITHOUT.WPC");
  EXPECT_NE(with->isFormatCorrect, nullptr);
  EXPECT_EQ(without->isFormatCorrect, nullptr);
}

// A module that stays loaded keeps one descriptor, however often it is loaded again.
TEST(ConverterLoader, LoadingAResidentModuleAgainKeepsNoMoreDescriptors) {
  ConverterFolder dir;
  dir.install(kName, testing_support::kScriptedModuleWithoutFormatTest);
  ConverterLoader loader({dir.folder()});
  const auto openDescriptors = [] {
    // Listing the folder opens a descriptor that is itself in the list. It is counted in both
    // calls, so it cancels out in the comparison.
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  ASSERT_NE(loader.load(kName), nullptr);
  // Counted after the first load, so that the descriptor a resident module keeps is part of the
  // base. One more kept per load would make the later count 50 higher.
  const auto before = openDescriptors();
  for (int i = 0; i < 50; ++i) ASSERT_NE(loader.load(kName), nullptr);
  EXPECT_EQ(openDescriptors(), before);
}

TEST(ConverterLoader, NotALibraryIsTracedWithTheLoaderError) {
  ConverterFolder dir;
  const std::string p = dir.folder() + "/" + kName;
  std::ofstream(p) << "not a library";
  ::chmod(p.c_str(), 0644);
  ConverterLoader loader({dir.folder()});
  trace::Capture capture;
  EXPECT_EQ(loader.load(kName), nullptr);
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_NE(capture.lines().back().find("cannot load"), std::string::npos) << capture.lines().back();
}

TEST(ConverterLoader, LooksOnlyInAbsoluteFoldersAndForBareNames) {
  ConverterFolder dir;
  dir.install(kName);
  // A relative folder (the current folder) is never searched.
  const auto cwd = std::filesystem::current_path();
  // The current folder becomes the one that holds the module, so "." would find it if relative
  // folders were searched at all.
  std::filesystem::current_path(dir.folder());
  ConverterLoader relative({".", "converters", ""});
  EXPECT_TRUE(relative.folders().empty());
  EXPECT_FALSE(relative.exists(kName));
  // The current folder belongs to the whole process, so it is put back before anything else runs.
  std::filesystem::current_path(cwd);

  // The first folder does not exist and must be passed over. The slash at the end of the second is
  // dropped, or the path found would hold two in a row.
  ConverterLoader loader({dir.path("nowhere"), dir.folder() + "/"});
  EXPECT_EQ(loader.findModule(kName), dir.folder() + "/" + kName);
  // "../converters/WRITE32.WPC" leads back to the installed module, so it is refused for its form
  // and not because the file is missing.
  for (const char* name : {"", ".", "..", "../converters/WRITE32.WPC", "converters/WRITE32.WPC"})
    EXPECT_TRUE(loader.findModule(name).empty()) << name;
}

// The format test answers 1 only for a document that begins with the magic line and whose script
// does not refuse. A file without that line and a path that does not exist both give 0.
TEST(ConverterLoader, BindsEntryPointsAndAsksTheFormatTest) {
  ConverterFolder dir;
  dir.install(kName);
  ConverterLoader loader({dir.folder()});
  const auto module = loader.load(kName);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(module->initConverter, nullptr);
  EXPECT_NE(module->foreignToRtf, nullptr);
  EXPECT_NE(module->rtfToForeign, nullptr);
  EXPECT_EQ(module->acceptsFile(dir.document("ok.wri", "block 1\n")), 1);
  EXPECT_EQ(module->acceptsFile(dir.document("refused.wri", "refuse\n")), 0);
  EXPECT_EQ(module->acceptsFile(dir.write("other.wri", "plain text\n")), 0);
  EXPECT_EQ(module->acceptsFile(dir.path("missing.wri")), 0);
  // A path with non-ASCII characters reaches the module unchanged.
  EXPECT_EQ(module->acceptsFile(dir.document("d\xC3\xA9j\xC3\xA0 vu.wri", "block 1\n")), 1);
}

// A missing format test does not keep a module from loading, but acceptsFile() then answers 0 even
// for a document that the other build accepts.
TEST(ConverterLoader, AModuleWithoutAFormatTestAcceptsNothing) {
  ConverterFolder dir;
  dir.install(kName, testing_support::kScriptedModuleWithoutFormatTest);
  ConverterLoader loader({dir.folder()});
  const auto module = loader.load(kName);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->isFormatCorrect, nullptr);
  EXPECT_NE(module->foreignToRtf, nullptr);
  EXPECT_EQ(module->acceptsFile(dir.document("ok.wri", "block 1\n")), 0);
}

// Members are built in the order written and destroyed in reverse: loader_ needs the path from
// dir_, and module_ goes first. Workers are locals of the test bodies, so they end before the
// module they were started with.
class ConversionWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.install(kName);
    module_ = loader_.load(kName);
    // A fatal failure in SetUp() keeps the test body from running, so the tests may use *module_
    // without a check.
    ASSERT_NE(module_, nullptr);
  }
  ConverterFolder dir_;
  ConverterLoader loader_{{dir_.folder()}};
  std::unique_ptr<ConverterModule> module_;
};

struct ForwardCase {
  const char* script;
  std::size_t chunk;     // the reader's piece size
  std::size_t expected;  // bytes the conversion gives
};

// GoogleTest finds this function by the type of its argument and uses it in messages, where it
// would otherwise print the struct's raw bytes.
void PrintTo(const ForwardCase& c, std::ostream* os) { *os << c.expected << " bytes in pieces of " << c.chunk; }

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from Test
// and a second Test base would clash.
class ForwardReads : public ConversionWorkerTest, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardReads, GiveEveryByteOnceInOrder) {
  const auto& c = GetParam();
  ConversionWorker worker;
  ASSERT_EQ(worker.start(*module_, dir_.document("doc.wri", c.script), Direction::Forward), 0);
  long last = 0;
  const std::string got = readAll(worker, c.chunk, last);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(got.size(), c.expected);
  // The letters run on from one block to the next, so a lost or repeated block shows: 4096 % 26 is
  // 14, which shifts all that follows by 14 letters. EXPECT_TRUE keeps a failure from printing
  // both texts in full.
  EXPECT_TRUE(got == ConverterFolder::expectedOutput(c.expected)) << "content differs";
  EXPECT_FALSE(worker.running());  // read to its end: the thread is joined
  // Once the end was reached a read touches no buffer, so null with size 0 is accepted and answers
  // 0 again.
  EXPECT_EQ(worker.read(nullptr, 0), 0);
  EXPECT_EQ(worker.finish(), 0);
}

// The expected sizes are the sums of the blocks: 3 * 4096 + 1 = 12289, 1 + 4095 + 7 = 4103, 10 +
// 20 = 30. An empty block adds nothing and must not be taken for the end of the conversion.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ForwardReads,
    ::testing::Values(ForwardCase{"block 4096\n", 4096, 4096}, ForwardCase{"block 4096\n", 1000, 4096},
                      ForwardCase{"block 4096\n", 10000, 4096}, ForwardCase{"blocks 3 4096\nblock 1\n", 4096, 12289},
                      ForwardCase{"block 1\nblock 4095\nblock 7\n", 3, 4103},
                      ForwardCase{"empty\nblock 10\nempty\nempty\nblock 20\n", 7, 30},
                      ForwardCase{"block 5\npause 5\nblock 5\n", 100, 10}, ForwardCase{"", 4096, 0},
                      ForwardCase{"empty\n", 4096, 0}));

// Each read takes exactly one block, so the error falls on the third. It then stays: further reads
// and finish() report it too.
TEST_F(ConversionWorkerTest, AnErrorAfterSomeBlocksFailsTheNextRead) {
  ConversionWorker worker;
  ASSERT_EQ(worker.start(*module_, dir_.document("doc.wri", "blocks 2 4096\nfail\n"), Direction::Forward), 0);
  std::string buf(4096, 0);
  EXPECT_EQ(worker.read(buf.data(), 4096), 4096);
  EXPECT_EQ(worker.read(buf.data(), 4096), 4096);
  EXPECT_EQ(worker.read(buf.data(), 4096), kConversionFailed);
  EXPECT_EQ(worker.read(buf.data(), 4096), kConversionFailed);
  EXPECT_EQ(worker.finish(), kConversionFailed);
}

// The buffer has room for more than the 100 bytes there are, so this read runs into the failure.
// It still returns the 100 bytes, and the error is kept for the next one.
TEST_F(ConversionWorkerTest, AReadThatMeetsTheErrorKeepsWhatItCopied) {
  ConversionWorker worker;
  ASSERT_EQ(worker.start(*module_, dir_.document("doc.wri", "block 100\nfail\n"), Direction::Forward), 0);
  std::string buf(4096, 0);
  EXPECT_EQ(worker.read(buf.data(), 4096), 100);
  EXPECT_EQ(worker.read(buf.data(), 4096), kConversionFailed);
}

TEST_F(ConversionWorkerTest, DestroyingAnUnfinishedConversionCancelsIt) {
  const std::string log = dir_.path("log");
  {
    // The inner block makes the worker's destructor run, and the module end, before the log is
    // read.
    ConversionWorker worker;
    ASSERT_EQ(
        worker.start(*module_, dir_.document("doc.wri", "blocks 100 4096\nlog " + log + "\n"), Direction::Forward), 0);
    std::string buf(10, 0);
    // Takes 10 of the first block's 4096 bytes, which leaves the module waiting inside its
    // callback for the rest to be read.
    EXPECT_EQ(worker.read(buf.data(), 10), 10);
  }  // must not hang: the waiting callback returns the stop value
  EXPECT_EQ(ConverterFolder::read(log), "module WRITE32.WPC result 4 blocks 0 callback -1\n");
  // The global slot is free again.
  ConversionWorker next;
  EXPECT_EQ(next.start(*module_, dir_.document("next.wri", "block 1\n"), Direction::Forward), 0);
}

// Nothing is read here, and the pause makes it likely that the cancel comes before the module
// offers its first block. The log must be the same as for a block read in part.
TEST_F(ConversionWorkerTest, DestroyingBeforeTheFirstReadCancelsToo) {
  const std::string log = dir_.path("log");
  {
    ConversionWorker worker;
    ASSERT_EQ(worker.start(*module_, dir_.document("doc.wri", "pause 20\nblocks 5 10\nlog " + log + "\n"),
                           Direction::Forward),
              0);
  }
  EXPECT_EQ(ConverterFolder::read(log), "module WRITE32.WPC result 4 blocks 0 callback -1\n");
}

TEST_F(ConversionWorkerTest, ACancelFromAnotherThreadStopsAPollingModule) {
  const std::string log = dir_.path("log");
  ConversionWorker worker;
  ASSERT_EQ(worker.start(*module_, dir_.document("doc.wri", "block 10\npoll\nblock 10\nlog " + log + "\n"),
                         Direction::Forward),
            0);
  std::string buf(100, 0);
  std::thread canceller([&] { worker.cancel(); });
  // Blocks until the cancel; the 10 bytes of the first block may come first.
  long r = worker.read(buf.data(), 100);
  // The cancel races with the first read. If that one returned the 10 bytes, the failure comes
  // with the second.
  if (r == 10) r = worker.read(buf.data(), 100);
  canceller.join();
  EXPECT_EQ(r, kConversionFailed);
  // A cancel that was asked for is not an error of the conversion, so finish() gives 0 although
  // the read failed.
  EXPECT_EQ(worker.finish(), 0);
  const std::string logged = ConverterFolder::read(log);
  // Only part of the line is compared, as the moment of the cancel differs from run to run.
  EXPECT_NE(logged.find("callback -1"), std::string::npos) << logged;
}

TEST_F(ConversionWorkerTest, OneConversionAtATime) {
  ConversionWorker first;
  ConversionWorker second;
  ASSERT_EQ(first.start(*module_, dir_.document("a.wri", "blocks 3 4096\n"), Direction::Forward), 0);
  // The first conversion still has 12288 bytes unread, so it holds the slot. Both another worker
  // and the same worker started again are turned away.
  EXPECT_EQ(second.start(*module_, dir_.document("b.wri", "block 1\n"), Direction::Forward), kConversionBusy);
  EXPECT_EQ(first.start(*module_, dir_.document("b.wri", "block 1\n"), Direction::Forward), kConversionBusy);
  long last = 0;
  // Reading to the end frees the slot; finish() is not needed before the next start().
  EXPECT_EQ(readAll(first, 4096, last).size(), 3u * 4096);
  EXPECT_EQ(second.start(*module_, dir_.path("b.wri"), Direction::Forward), 0);
  EXPECT_EQ(readAll(second, 4096, last).size(), 1u);
}

TEST_F(ConversionWorkerTest, BackwardConversionTakesEveryPieceAndEndsOnFinish) {
  const std::string target = dir_.path("out.doc");
  std::string rtf;
  // The numbers make each line different, so a piece lost, doubled or out of order changes the
  // result. The text is 61890 bytes long.
  for (int i = 0; i < 3000; ++i) rtf += "{\\rtf1 line " + std::to_string(i) + "\\par}";
  ConversionWorker worker;
  ASSERT_EQ(worker.start(*module_, target, Direction::Backward), 0);
  // Pieces smaller than, equal to and larger than the shared block.
  std::size_t sent = 0;
  // The single byte at the start shifts all later pieces against the limits of the 4096-byte
  // block. These four take 13114 bytes, and the write after the loop sends the other 48776.
  for (std::size_t piece : {std::size_t{1}, std::size_t{4096}, std::size_t{9000}, std::size_t{17}}) {
    ASSERT_EQ(worker.write(rtf.data() + sent, piece), static_cast<long>(piece));
    sent += piece;
  }
  ASSERT_EQ(worker.write(rtf.data() + sent, rtf.size() - sent), static_cast<long>(rtf.size() - sent));
  EXPECT_EQ(worker.bytesWritten(), static_cast<long long>(rtf.size()));
  // Tells the module that no more input comes and waits for it, so the target is complete when it
  // is read below.
  EXPECT_EQ(worker.finish(), 0);
  EXPECT_EQ(ConverterFolder::read(target), rtf);
}

// A backward conversion that is destroyed is not cancelled as a forward one is: its input ends,
// and what was written so far reaches the target.
TEST_F(ConversionWorkerTest, DestroyingABackwardConversionEndsItsInput) {
  const std::string target = dir_.path("out.doc");
  {
    ConversionWorker worker;
    ASSERT_EQ(worker.start(*module_, target, Direction::Backward), 0);
    EXPECT_EQ(worker.write("{\\rtf1 x}", 9), 9);
  }
  EXPECT_EQ(ConverterFolder::read(target), "{\\rtf1 x}");
}

TEST_F(ConversionWorkerTest, ABackwardModuleThatFailsFailsTheWriter) {
  // The module cannot create its target (its folder is missing), so it fails at once.
  ConversionWorker worker;
  // start() gives 0 although the module is bound to fail; the failure is first seen by the write.
  ASSERT_EQ(worker.start(*module_, dir_.path("missing/out.doc"), Direction::Backward), 0);
  EXPECT_EQ(worker.write("abc", 3), kConversionFailed);
  EXPECT_EQ(worker.finish(), kConversionFailed);
}

TEST_F(ConversionWorkerTest, TheDirectionIsChecked) {
  ConversionWorker worker;
  ASSERT_EQ(worker.start(*module_, dir_.document("a.wri", "block 1\n"), Direction::Forward), 0);
  EXPECT_EQ(worker.write("x", 1), kConversionWrongDirection);
  char c = 0;
  // The refused write has left the conversion alone: its one byte can still be read.
  EXPECT_EQ(worker.read(&c, 1), 1);
}

}  // namespace
}  // namespace zeq::converters
