/*
 * Checks that the recent file list survives bad stored values, keeps its order and limit of eight,
 * and saves without leaving stale entries. The tests put values into a registry store in a scratch
 * folder, run a list over it through a profile, and look at the entries. After a save, a second
 * store loaded from the same path shows what reached the disk.
 */
#include "app/shell/recent_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using Strings = std::vector<std::string>;

class RecentFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    ASSERT_EQ(store.load(message), registry::kOk);
  }
  void put(const std::string& name, const std::string& text) {
    registry::Value v;
    v.text = text;
    ASSERT_EQ(store.set(kRecentFileSection, name, v), registry::kOk);
  }
  // What a fresh program would read from the file.
  Strings reread() {
    registry::Store again(dir / "registry", true);
    std::string message;
    EXPECT_EQ(again.load(message), registry::kOk);
    registry::Profile p(again);
    RecentFileList list(p);
    list.load();
    return list.entries();
  }

  testing_support::ScratchDir dir;
  registry::Store store{dir / "registry", true};
  registry::Profile profile{store};
};

// An unusable value does not end the load: File4 is still read after the number in File2 and the
// empty File3, and becomes the second entry. File9 lies beyond the eight places.
TEST_F(RecentFiles, GarbageIsSkippedValueByValue) {
  put("File1", "/p/a.spp");
  registry::Value dword;
  dword.type = registry::Type::Dword;
  dword.dword = 7;
  ASSERT_EQ(store.set(kRecentFileSection, "File2", dword), registry::kOk);
  put("File3", "");
  put("File4", "/p/b.spp");
  put("File5", "/p/a.spp");  // the same file twice is listed once
  put("File9", "/p/past-the-end.spp");
  RecentFileList list(profile);
  list.load();
  EXPECT_EQ(list.entries(), (Strings{"/p/a.spp", "/p/b.spp"}));
}

TEST_F(RecentFiles, AddMovesToTheFrontAndTheOldestFallsOff) {
  RecentFileList list(profile);
  int changes = 0;
  list.setListener([&] { ++changes; });
  for (int i = 1; i <= 9; ++i) list.add("/p/" + std::to_string(i) + ".spp");
  ASSERT_EQ(list.entries().size(), 8u);
  EXPECT_EQ(list.entries().front(), "/p/9.spp");
  EXPECT_EQ(list.entries().back(), "/p/2.spp");
  // A path already listed moves instead of being added, so the order is now 5, 9, 8, 7, 6, 4, 3, 2
  // and nothing falls off.
  list.add("/p/5.spp");
  EXPECT_EQ(list.entries()[0], "/p/5.spp");
  EXPECT_EQ(list.entries()[1], "/p/9.spp");
  EXPECT_EQ(list.entries().size(), 8u);
  list.remove(1);
  EXPECT_EQ(list.entries()[1], "/p/8.spp");
  list.remove(40);
  EXPECT_EQ(list.entries().size(), 7u);
  // Ten adds and one remove make 11; remove(40), past the end, changes nothing and does not call
  // the listener.
  EXPECT_EQ(changes, 11);
}

TEST_F(RecentFiles, SaveWritesTheListAndRemovesWhatIsPastItsEnd) {
  for (int i = 1; i <= 8; ++i) put("File" + std::to_string(i), "/old/" + std::to_string(i) + ".spp");
  RecentFileList list(profile);
  list.load();
  list.remove(0);
  list.remove(0);
  list.add("/new/x.spp");
  ASSERT_EQ(list.save(), 1);
  EXPECT_EQ(reread(), (Strings{"/new/x.spp", "/old/3.spp", "/old/4.spp", "/old/5.spp", "/old/6.spp", "/old/7.spp",
                               "/old/8.spp"}));
  // The reread cannot show a leftover File8: it would hold /old/8.spp, which File7 now holds too,
  // and the load drops duplicates. Hence the direct look in the store.
  EXPECT_FALSE(store.get(kRecentFileSection, "File8"));

  list.clear();
  ASSERT_EQ(list.save(), 1);
  EXPECT_EQ(reread(), Strings{});
}

}  // namespace
}  // namespace zeq::ui
