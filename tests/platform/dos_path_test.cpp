/*
 * Checks how stored DOS-style paths are turned into real files under a base folder, and how a path
 * is judged to lie inside a folder. The mapping returns a code and a path: 0 with the canonical
 * path, -40 when something on the way is missing, and -48 when the path is refused for leading out
 * or being written in a forbidden form. Each test gets a fresh tree with a base folder and a
 * neighbour outside it. Expected paths start from the canonical base, because results come back
 * with symbolic links resolved.
 */
#include "platform/files/dos_path.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch.hpp"

namespace {

using zeq::files::isInsideFolder;
using zeq::files::mapStoredPath;
using zeq::testing_support::ScratchDir;

std::string canonical(const std::string& path) {
  // With a null buffer realpath allocates the result, so it is freed here. On failure it returns
  // null, which gives an empty string, and freeing null does nothing.
  char* r = ::realpath(path.c_str(), nullptr);
  std::string s = r ? r : "";
  std::free(r);
  return s;
}

// The temporary stream closes at the end of the statement, so the file is complete when the
// function returns.
void touch(const std::string& path) { std::ofstream(path) << "x"; }

// base/ holds Specs/Div01/SEC01.SGM and top.sgm; outside/ lies beside it.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base + "/Specs").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base + "/Specs/Div01").c_str(), 0700), 0);
    touch(base + "/Specs/Div01/SEC01.SGM");
    touch(base + "/top.sgm");
    touch(outside + "/secret.sgm");
    // Must follow the mkdir calls, since realpath fails on a path that does not exist.
    canonicalBase = canonical(base);
  }

  // Declared before base and outside, which are initialised from it in declaration order.
  ScratchDir dir;
  std::string base = dir / "base";
  std::string outside = dir / "outside";
  std::string canonicalBase;
};

TEST_F(DosPathTest, StoredFormsMapUnderTheBase) {
  const std::string sec = canonicalBase + "/Specs/Div01/SEC01.SGM";
  // A drive letter is dropped with or without a separator after it, and repeated or leading
  // backslashes add nothing. An empty path or ".\" means the base itself.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Specs\\Div01\\SEC01.SGM", sec},
      {"C:\\Specs\\Div01\\SEC01.SGM", sec},
      {"d:Specs\\Div01\\SEC01.SGM", sec},
      {".\\Specs\\Div01\\SEC01.SGM", sec},
      {"\\\\Specs\\\\Div01\\SEC01.SGM", sec},
      {"specs\\DIV01\\sec01.sgm", sec},  // case differs in every component
      {"Specs/Div01/./SEC01.SGM", sec},
      {"C:/Specs/Div01/SEC01.SGM", sec},
      {"TOP.SGM", canonicalBase + "/top.sgm"},
      {".\\", canonicalBase},
      {"", canonicalBase},
  };
  for (const auto& [stored, expected] : cases) {
    const auto m = mapStoredPath(stored, base);
    EXPECT_EQ(m.rc, 0) << stored;
    EXPECT_EQ(m.path, expected) << stored;
  }
}

// The form alone decides: "Specs\..\top.sgm" would end inside the base and is still refused. A
// leading "/" is refused too, although leading backslashes are accepted above.
TEST_F(DosPathTest, DotDotAndAbsolutePathsAreRefused) {
  for (const std::string stored : {"..\\outside\\secret.sgm", "Specs\\..\\top.sgm", "C:..\\outside\\secret.sgm",
                                   "Specs/../../outside/secret.sgm", "/etc/passwd", "/"}) {
    const auto m = mapStoredPath(stored, base);
    EXPECT_EQ(m.rc, -48) << stored;
    EXPECT_EQ(m.path, "") << stored;
  }
}

TEST_F(DosPathTest, SymbolicLinksOutOfTheBaseAreRefused) {
  ASSERT_EQ(::symlink(outside.c_str(), (base + "/away").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/secret.sgm").c_str(), (base + "/file.sgm").c_str()), 0);
  ASSERT_EQ(::symlink((base + "/top.sgm").c_str(), (base + "/Specs/up.sgm").c_str()), 0);
  EXPECT_EQ(mapStoredPath("away\\secret.sgm", base).rc, -48);
  EXPECT_EQ(mapStoredPath("AWAY\\SECRET.SGM", base).rc, -48);
  EXPECT_EQ(mapStoredPath("file.sgm", base).rc, -48);
  // The outward link is refused before the missing file counts, so the code does not tell whether
  // a name exists outside the base.
  EXPECT_EQ(mapStoredPath("away\\missing.sgm", base).rc, -48);
  // A link that stays inside is followed.
  const auto inside = mapStoredPath("Specs\\up.sgm", base);
  EXPECT_EQ(inside.rc, 0);
  EXPECT_EQ(inside.path, canonicalBase + "/top.sgm");
}

TEST_F(DosPathTest, TheBaseMayBeReachedThroughALink) {
  const std::string alias = dir / "alias";
  ASSERT_EQ(::symlink(base.c_str(), alias.c_str()), 0);
  const auto m = mapStoredPath("top.sgm", alias);
  EXPECT_EQ(m.rc, 0);
  EXPECT_EQ(m.path, canonicalBase + "/top.sgm");
}

TEST_F(DosPathTest, MissingComponentsGiveMinus40WithTheRestAsWritten) {
  auto m = mapStoredPath("Specs\\Nowhere\\X.SGM", base);
  EXPECT_EQ(m.rc, -40);
  // Specs was found and appears in its real form; the components from the first missing one on are
  // appended unchanged.
  EXPECT_EQ(m.path, canonicalBase + "/Specs/Nowhere/X.SGM");
  m = mapStoredPath("top.sgm\\more", base);  // a file is no folder
  EXPECT_EQ(m.rc, -40);
  EXPECT_EQ(mapStoredPath("top.sgm", dir / "no-such-base").rc, -40);
  // The length 9 keeps the NUL and the "x" after it. A system call would stop at the NUL and find
  // the existing top.sgm.
  EXPECT_EQ(mapStoredPath(std::string("top.sgm\0x", 9), base).rc, -40);
  // Only ASCII letters match without regard to case.
  touch(base + "/\xC3\xA9t\xC3\xA9.sgm");
  // The accented letters differ only in bit 0x20 of their second byte (0x89 against 0xA9), just as
  // ASCII cases do, so folding every byte would match them wrongly.
  EXPECT_EQ(mapStoredPath("\xC3\x89T\xC3\x89.SGM", base).rc, -40);
  ASSERT_EQ(::symlink((base + "/gone").c_str(), (base + "/dangling").c_str()), 0);
  EXPECT_EQ(mapStoredPath("dangling", base).rc, -40);
}

// Names that differ only in case: the exact one when it exists, else the first in byte
// order, whatever order the folder was filled in.
TEST_F(DosPathTest, CaseVariantsAreChosenByByteOrder) {
  int n = 0;
  for (const std::vector<std::string>& order : {std::vector<std::string>{"doc.sgm", "Doc.sgm", "DOC.sgm"},
                                                std::vector<std::string>{"DOC.sgm", "Doc.sgm", "doc.sgm"},
                                                std::vector<std::string>{"Doc.sgm", "doc.sgm", "DOC.sgm"}}) {
    const std::string name = "case" + std::to_string(++n);
    const std::string folder = base + "/" + name;
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (const auto& entry : order) touch(folder + "/" + entry);
    const std::string rel = name + "\\";
    const std::string f = canonical(folder);
    // No entry has this exact spelling, so byte order decides: "D" (0x44) sorts before "d" (0x64)
    // and "O" (0x4F) before "o" (0x6F), which puts DOC.sgm first.
    EXPECT_EQ(mapStoredPath(rel + "dOC.SGM", base).path, f + "/DOC.sgm");
    EXPECT_EQ(mapStoredPath(rel + "Doc.sgm", base).path, f + "/Doc.sgm");  // exact
    EXPECT_EQ(mapStoredPath(rel + "doc.sgm", base).path, f + "/doc.sgm");  // exact
  }
}

TEST_F(DosPathTest, InsideFolder) {
  EXPECT_TRUE(isInsideFolder(base + "/top.sgm", base));
  EXPECT_TRUE(isInsideFolder(base + "/Specs/Div01", base));
  EXPECT_TRUE(isInsideFolder(base, base));
  EXPECT_FALSE(isInsideFolder(outside + "/secret.sgm", base));
  EXPECT_FALSE(isInsideFolder(base + "/missing", base));
  // A sibling whose name starts with the base's name is not inside it.
  const std::string sibling = base + "2";
  // The sibling is really created, because a missing path is never inside and would pass the check
  // for the wrong reason.
  ASSERT_EQ(::mkdir(sibling.c_str(), 0700), 0);
  EXPECT_FALSE(isInsideFolder(sibling, base));
  ASSERT_EQ(::symlink(outside.c_str(), (base + "/away").c_str()), 0);
  EXPECT_FALSE(isInsideFolder(base + "/away/secret.sgm", base));
  // Here ".." is resolved and the place it leads to is judged, whereas mapStoredPath refuses it
  // outright.
  EXPECT_TRUE(isInsideFolder(base + "/Specs/../top.sgm", base));
}

}  // namespace
