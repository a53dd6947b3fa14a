/*
 * Opens the projects that the link sections of another project name, and checks the path lookup,
 * the read-only slots, the link counts and the release. Each store test writes a linking project
 * into office/, opens it through openLinking() and lets openLinkedProjects() go through its links;
 * the result is the number of projects opened. Relative paths are looked up from the linking
 * project's folder, so files under office/ can be found that way, while those under elsewhere/
 * need an absolute path.
 */
#include "ui/linked_projects.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/result_codes.hpp"
#include "store/project_store.hpp"
#include "tests/app/project_files.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
using testing::makeProjectFile;

class LinkedProjects : public ::testing::Test {
 protected:
  LinkedProjects() {
    fs::create_directories(dir / "office/Sub");
    fs::create_directories(dir / "elsewhere");
    makeProjectFile(dir / "office/b.spp");
    makeProjectFile(dir / "office/Sub/c.spp");
    makeProjectFile(dir / "elsewhere/d.spp");
  }
  ~LinkedProjects() override { store.closeAllProjects(); }

  // The linking project, opened and loaded as a project document opens it.
  int openLinking(const std::vector<std::string>& links) {
    // The linking file is written anew on each call, because the path test calls this once per
    // case with another link. That test closes the projects between calls.
    fs::remove(dir / "office/a.spp");
    const std::string path = makeProjectFile(dir / "office/a.spp", 0, links);
    int slot = 0;
    EXPECT_EQ(store.openProjectFile(path, 2, slot), 0);
    EXPECT_EQ(store.loadProjectTables(slot), 0);
    return slot;
  }
  // The file names of the open projects other than `slot`'s, by slot.
  std::vector<std::string> othersOpen(int slot) {
    std::vector<std::string> out;
    // Slots are numbered from 1, and checkSlot() is nonzero for one without an open project.
    for (int s = 1; s <= ZEQPIO::kSlots; ++s)
      if (s != slot && store.checkSlot(s) == 0) out.push_back(fs::path(store.slot(s).path).filename());
    return out;
  }
  // The link sections of the project in order.
  std::vector<SectionHandle> links(int slot) {
    std::vector<SectionHandle> out;
    const DivisionTable& t = *store.slot(slot).divisions;
    // Divisions and sections count from 1 in a handle, while the array of division records starts
    // at 0, hence d - 1.
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[d - 1]->count; ++s) out.push_back(SectionHandle::make(slot, d, s));
    return out;
  }

  testing_support::ScratchDir dir{"zeq-links"};
  ZEQPIO store;
};

TEST_F(LinkedProjects, EachStoredPathIsFoundAsTheProjectFileHasIt) {
  struct Case {
    std::string stored;
    std::string opened;  // empty: nothing
  };
  // Backslash and slash are equal, and letter case is ignored in folder and file names:
  // "sub\C.spp" finds Sub/c.spp. An absolute path may lead outside the linking project's folder,
  // as the one to elsewhere/d.spp does.
  const Case cases[] = {
      {".\\b.spp", "b.spp"},
      {"./b.spp", "b.spp"},
      {"b.spp", "b.spp"},
      {".\\B.SPP", "b.spp"},
      {"sub\\C.spp", "c.spp"},
      {".\\Sub/c.spp", "c.spp"},
      {dir / "elsewhere/d.spp", "d.spp"},
      // A relative path stays in the linking project's folder.
      {"..\\elsewhere\\d.spp", ""},
      {".\\missing.spp", ""},
      {dir / "elsewhere/missing.spp", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const int slot = openLinking({c.stored});
    const int count = openLinkedProjects(store, slot);
    EXPECT_EQ(count, c.opened.empty() ? 0 : 1) << c.stored;
    EXPECT_EQ(othersOpen(slot), c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened})
        << c.stored;
    // Closes this case's projects, or the linked one would still be listed by othersOpen() in the
    // next case.
    store.closeAllProjects();
  }
}

TEST_F(LinkedProjects, AnOpenedProjectIsReadOnlyTiedToItsLinkAndCounted) {
  const int slot = openLinking({".\\b.spp", ".\\gone.spp", "sub\\c.spp"});
  // Two of the three links open. The failed one in the middle must not shift the others: the third
  // link's project is looked up through h[2].
  EXPECT_EQ(openLinkedProjects(store, slot), 2);
  const std::vector<SectionHandle> h = links(slot);
  ASSERT_EQ(h.size(), 3u);
  const int b = store.getLinkedProjectSlot(h[0]);
  const int c = store.getLinkedProjectSlot(h[2]);
  ASSERT_EQ(store.checkSlot(b), 0);
  ASSERT_EQ(store.checkSlot(c), 0);
  EXPECT_EQ(fs::path(store.slot(b).path).filename(), "b.spp");
  // The linking project was opened with mode 2; a linked one is opened with mode 1 and cannot be
  // written.
  EXPECT_EQ(store.slot(b).openMode, 1);
  EXPECT_FALSE(store.isWritable(b));
  EXPECT_EQ(store.slot(b).linkRefCount, 1);
  EXPECT_EQ(store.slot(c).linkRefCount, 1);
  // The link with no project keeps no slot.
  EXPECT_EQ(store.checkSlot(store.getLinkedProjectSlot(h[1])) == 0, false);
  // The release closes what the links opened.
  EXPECT_EQ(store.releaseLinkedProjects(slot), 0);
  EXPECT_TRUE(othersOpen(slot).empty());
}

TEST_F(LinkedProjects, WhatIsNoProjectIsSkippedAndLeavesNoSlotOpen) {
  testing_support::writeFile(dir / "office/text.spp", "not a project at all");
  fs::create_directories(dir / "office/folder.spp");
  ASSERT_EQ(::mkfifo((dir / "office/pipe.spp").c_str(), 0600), 0);
  // A project that opens but whose tables do not load: its first division (behind the
  // header and the first event block) claims 65 sections.
  makeProjectFile(dir / "office/cut.spp", 0, {".\\b.spp"});
  std::string cut = testing_support::readFile(dir / "office/cut.spp");
  // The division count is two bytes at offset 1670, low byte first: 65 and 0 make 65.
  constexpr std::size_t kFirstDivisionCount = 1648 + 22;
  ASSERT_GT(cut.size(), kFirstDivisionCount + 1);
  cut[kFirstDivisionCount] = 65;
  cut[kFirstDivisionCount + 1] = 0;
  testing_support::writeFile(dir / "office/cut.spp", cut);
  int probe = 0;
  // Shows that the file itself opens and that the table load is what fails, so the skip below must
  // come from the second step. The probe's slot is closed again so that it is not taken for a
  // linked project.
  ASSERT_EQ(store.openProjectFile(dir / "office/cut.spp", 1, probe), 0);
  ASSERT_EQ(store.loadProjectTables(probe), rc::kLoadWarnings);
  store.closeProject(probe);
  // The link's name lies in the project's folder but its target does not, so it is refused like a
  // path with "..".
  fs::create_symlink(dir / "elsewhere/d.spp", dir / "office/outside.spp");

  // The one good link stands last, so the five before it must be skipped without ending the walk.
  const int slot =
      openLinking({".\\text.spp", ".\\folder.spp", ".\\pipe.spp", ".\\cut.spp", ".\\outside.spp", ".\\b.spp"});
  // The FIFO is never opened for reading, so nothing waits on it.
  EXPECT_EQ(openLinkedProjects(store, slot), 1);
  EXPECT_EQ(othersOpen(slot), std::vector<std::string>{"b.spp"});
  EXPECT_EQ(store.slot(store.getLinkedProjectSlot(links(slot).back())).linkRefCount, 1);
}

TEST_F(LinkedProjects, ADriveOrRootedStoredPathIsMappedBelowTheRoot) {
  const std::string rooted = (dir / "office/b.spp").substr(1);  // without its leading "/"
  // The drive letter is dropped and the rest is looked up from the root: /tmp/x/office/b.spp is
  // written C:\tmp\x\office\b.spp and must be found again.
  std::string dos = "C:\\" + rooted;
  for (char& ch : dos)
    if (ch == '/') ch = '\\';
  // The expected path is made canonical because the scratch folder may itself be reached through a
  // symbolic link.
  EXPECT_EQ(linkedProjectPath(dos, dir / "office/a.spp"), fs::canonical(dir / "office/b.spp").string());
  EXPECT_EQ(linkedProjectPath("\\" + rooted, dir / "office/a.spp"), fs::canonical(dir / "office/b.spp").string());
  EXPECT_EQ(linkedProjectPath("C:\\no\\such\\b.spp", dir / "office/a.spp"), std::nullopt);
}

}  // namespace
}  // namespace zeq::ui
