// Front and back matter trees: the class each direct child of the root gets, what the
// root keeps of its own, and the hierarchy dump that names the classes.

#include "model/front_matter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/tag_tree.hpp"
#include "tests/support/scripted_tag_source.hpp"

namespace zeq {
namespace {

using testing_support::E;
using testing_support::RecordingPrint;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;
using ::testing::ElementsAre;

constexpr int kFront = 3;
constexpr int kBackMatter = 5;
constexpr int kLogo = 6;
constexpr int kPubttl = 8;
constexpr int kOrgname = 12;
constexpr int kLoA = 22;
constexpr int kPara = 38;
constexpr int kEng = 55;

std::unique_ptr<TagTop> readRoot(ScriptedTagSource& source) {
  const int id = source.takeStart();
  return readFrontMatter(source, id);
}

std::vector<std::string> childClasses(const Tag& root) {
  std::vector<std::string> out;
  if (root.children() == nullptr) return out;
  for (const TagNode& node : *root.children()) {
    out.push_back(node.isText() ? "#text" : std::string(node.element()->className()));
  }
  return out;
}

TEST(FrontMatterTest, ListedChildrenGetTheirClassOthersArePlain) {
  ScriptedTagSource source({S(kFront), S(kLogo), E(kLogo, "logo"), S(kPubttl), E(kPubttl, "Title"), S(kOrgname),
                            E(kOrgname, "Org"), E(kFront)});
  auto root = readRoot(source);
  EXPECT_EQ(root->className(), "TagTop");
  EXPECT_EQ(root->tagId(), kFront);
  EXPECT_THAT(childClasses(*root), ElementsAre("Logo", "Pubttl", "Tag"));
  EXPECT_EQ(source.consumed(), 8u);
}

TEST(FrontMatterTest, EveryFrontMatterIdBuildsItsClass) {
  struct Case {
    int tagId;
    const char* className;
  };
  // clang-format off
  const Case cases[] = {
      {6, "Logo"},      {7, "Effdt"},    {8, "Pubttl"},   {9, "Disclaim"}, {10, "Copyrt"},  {11, "ZEQdesc"},
      {17, "Overview"}, {18, "Newsltr"}, {19, "Glossary"}, {20, "Revgrp"},  {21, "LoR"},     {22, "LoA"},
      // Neighbours of the listed ids and ids the body elements use elsewhere stay plain.
      {12, "Tag"},      {16, "Tag"},     {23, "Tag"},     {0, "Tag"},      {kPara, "Tag"},  {kEng, "Tag"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ScriptedTagSource source({S(kBackMatter), S(c.tagId), E(c.tagId, "x"), E(kBackMatter)});
    auto root = readRoot(source);
    ASSERT_NE(root->children(), nullptr) << c.tagId;
    ASSERT_EQ(root->children()->size(), 1u) << c.tagId;
    const Tag* child = root->children()->front().element();
    ASSERT_NE(child, nullptr) << c.tagId;
    EXPECT_EQ(child->className(), c.className) << c.tagId;
    EXPECT_EQ(child->tagId(), c.tagId);
    EXPECT_EQ(child->kindCode(), tag_kind::kElement) << c.tagId;
    // Built without a parent or a privacy flag: privacy 3, no owner, a root of its own.
    EXPECT_EQ(child->privacyClass(), privacy::kUnclassified) << c.tagId;
    EXPECT_EQ(child->owner(), nullptr) << c.tagId;
    EXPECT_EQ(child->nestingLevel(), 0) << c.tagId;
  }
}

TEST(FrontMatterTest, LoAIsItsOwnClassWithTagId22) {
  ScriptedTagSource source({S(kFront), S(kLoA), E(kLoA, "a"), E(kFront)});
  auto root = readRoot(source);
  ASSERT_NE(root->children(), nullptr);
  Tag* child = root->children()->front().element();
  ASSERT_NE(child, nullptr);
  EXPECT_NE(dynamic_cast<LoA*>(child), nullptr);
  EXPECT_EQ(dynamic_cast<LoR*>(child), nullptr);
  EXPECT_EQ(child->tagId(), 22);
}

TEST(FrontMatterTest, HierarchyDumpNamesTheClasses) {
  ScriptedTagSource source({S(kFront, "", {{"ID", "F1"}}), S(kLoA), E(kLoA, "list"), S(kOrgname), E(kOrgname, "Org"),
                            E(kFront)});
  auto root = readRoot(source);
  RecordingPrint print;
  root->printHier(source.formatter(), print, 0);
  EXPECT_THAT(print.lines, ElementsAre("003   TagTop FRONT",                           //
                                       std::string(15, ' ') + "\xC4\xC4\xC4" "ID:F1",  //
                                       "022      LoA   LOA",                           //
                                       std::string(17, ' ') + "list\xFE",              //
                                       "012            ORGNAME",                       //
                                       std::string(17, ' ') + "Org\xFE"));
  EXPECT_EQ(source.formatter().paraDefDepth(), 0);
}

TEST(FrontMatterTest, RootTakesItsAttributesOnceAndCountsNothing) {
  // A child marked private would count in the statistics of an ordinary element.
  ScriptedTagSource source({S(kFront, "", {{"ID", "F1"}, {"PRIVPUB", "public"}}),
                            S(kLogo, "before ", {{"PRIVPUB", "private"}}), E(kLogo, "L"), S(kPara, " between "),
                            E(kPara, "p"), E(kFront, " after"), S(kPubttl), E(kPubttl)});
  auto root = readRoot(source);
  ASSERT_EQ(root->attrCount(), 2);
  std::string value;
  EXPECT_EQ(root->getAttribute("ID", value), 1);
  EXPECT_EQ(value, "F1");
  // PRIVPUB does not classify the root.
  EXPECT_EQ(root->privacyClass(), privacy::kUnclassified);
  EXPECT_EQ(root->getStatsRow(), StatsRow{});
  EXPECT_EQ(root->stdRefCount(), 0);
  EXPECT_EQ(root->sectRefCount(), 0);

  // Character data before each token is a Text child of the root; the child's attributes
  // went to the child.
  EXPECT_THAT(childClasses(*root), ElementsAre("#text", "Logo", "#text", "Tag", "#text"));
  const Tag* logo = root->children()->at(1).element();
  EXPECT_EQ(logo->attrCount(), 1);
  EXPECT_EQ(logo->privacyClass(), privacy::kPrivate);
  EXPECT_EQ(root->children()->at(4).text()->getString(), " after");
  // The root stops at its end tag: what follows is the caller's.
  EXPECT_EQ(source.consumed(), 6u);
}

TEST(FrontMatterTest, GrandchildrenAreBuiltByTheChildFactory) {
  ScriptedTagSource source({S(kFront), S(kPubttl), S(kEng), E(kEng, "Master"), E(kPubttl), E(kFront)});
  auto root = readRoot(source);
  const Tag* pubttl = root->children()->front().element();
  ASSERT_NE(pubttl->children(), nullptr);
  const Tag* eng = pubttl->children()->front().element();
  ASSERT_NE(eng, nullptr);
  EXPECT_EQ(eng->className(), "EFText");
  EXPECT_EQ(eng->nestingLevel(), 1);
}

TEST(FrontMatterTest, InputEndingInsideTheRootKeepsWhatWasRead) {
  ScriptedTagSource source({S(kFront), S(kLogo), E(kLogo, "x"), S(kPubttl, "tail")});
  auto root = readRoot(source);
  EXPECT_THAT(childClasses(*root), ElementsAre("Logo", "#text", "Pubttl"));
}

}  // namespace
}  // namespace zeq
