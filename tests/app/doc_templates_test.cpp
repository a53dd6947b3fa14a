/*
 * Checks how document templates are built from a source of strings, found again by id or by a
 * file's extension, and used to open a file. Tests that look up templates call create on a fresh
 * DocTemplates first, because lookups, filters and opening all read the list it fills. Opening
 * goes from the path to a template, then to the recording documents, or to a notice when no
 * template fits. The title and filter-text helpers are checked on their own, without a list.
 */
#include "app/shell/doc_templates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/strings/resource_ids.hpp"
#include "tests/app/ui_doubles.hpp"

namespace zeq::ui {
namespace {

using testing::FixedStrings;
using testing::RecordingDocuments;
using testing::RecordingNotices;

TEST(DocTemplatesTest, EightTemplatesInOrderAndTheLastTwoOnlyFilterPrompts) {
  DocTemplates templates;
  templates.create(FixedStrings{});
  std::vector<int> ids;
  std::vector<bool> registered;
  for (const auto& t : templates.templates()) {
    ids.push_back(t.id);
    registered.push_back(t.registered);
  }
  // The order is part of what is checked: 132 stands second, ahead of 130 and 131, so sorting by
  // id would fail here.
  EXPECT_EQ(ids, (std::vector<int>{129, 132, 130, 131, 133, 134, 135, 136}));
  EXPECT_EQ(registered, (std::vector<bool>{true, true, true, true, true, true, false, false}));
  EXPECT_EQ(templates.find(129)->containerMenu, 6);
  EXPECT_EQ(templates.find(130)->containerMenu, 7);
  EXPECT_EQ(templates.filter(136), "Master or section files (*.mas, *.doc)|*.mas;*.doc");
  EXPECT_EQ(templates.filter(135), "All files (*.*)|*.*");
  EXPECT_EQ(templates.filter(129), "Projects (*.spp)|*.spp");
  EXPECT_EQ(templates.filter(134), "");

  // Releasing drops the two unregistered entries, 135 and 136, taking the list from eight to six.
  // Their filters must therefore be read before this call.
  templates.releaseFilterSources();
  EXPECT_EQ(templates.templates().size(), 6u);
  EXPECT_EQ(templates.find(136), nullptr);
}

TEST(DocTemplatesTest, FilesFindTheirTemplateWhateverTheCaseOfTheExtension) {
  DocTemplates templates;
  templates.create(FixedStrings{});
  struct Case {
    const char* path;
    int id;  // 0: none
  };
  // The whole extension of the last path component has to match: ".sppx", a dot in a directory
  // name and a bare ".spp" find nothing. "/p/a.doc" finds nothing either, although the filter of
  // 136 lists *.doc.
  const Case cases[] = {
      {"/p/Office.spp", 129}, {"/p/OFFICE.SPP", 129}, {"/p/old.Prj", 132}, {"/p/09 21 16.mas", 130},
      {"/p/list.TXT", 133},   {"/p/a.doc", 0},        {"/p/a.sppx", 0},    {"/p/spp", 0},
      {"/p/a.spp/b", 0},      {"/p/.spp", 0},         {"/p/readme", 0},    {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const DocTemplate* t = templates.forPath(c.path);
    EXPECT_EQ(t ? t->id : 0, c.id);
  }
}

TEST(DocTemplatesTest, WithoutBundleStringsTheBuiltInExtensionsStillOpenFiles) {
  struct NoStrings final : DocumentStringSource {
    const DocumentStrings* documentStrings(int) const override { return nullptr; }
  };
  DocTemplates templates;
  templates.create(NoStrings{});
  ASSERT_NE(templates.forPath("/p/a.SPP"), nullptr);
  EXPECT_EQ(templates.forPath("/p/a.SPP")->id, 129);
  // With no description to show, the pattern list stands on both sides of the bar.
  EXPECT_EQ(templates.filter(136), "*.mas;*.doc|*.mas;*.doc");
}

TEST(DocTemplatesTest, AnUnknownTypeIsToldAndNothingOpens) {
  DocTemplates templates;
  templates.create(FixedStrings{});
  RecordingDocuments documents;
  RecordingNotices notices;

  // The literal is split after \xE9 because the following "a" would otherwise be read as another
  // hex digit of the escape.
  EXPECT_FALSE(openDocumentFile(templates, documents, notices, "/home/l\xE9" "a/notes.odt"));
  EXPECT_TRUE(documents.opened.empty());
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, strings::ids::kUnknownFileType);
  // The path reaches the message as UTF-8.
  EXPECT_EQ(notices.shown[0].args, (std::vector<std::string>{"/home/l\xC3\xA9" "a/notes.odt"}));

  EXPECT_TRUE(openDocumentFile(templates, documents, notices, "/p/Office.SPP"));
  EXPECT_EQ(documents.opened, (std::vector<std::pair<int, std::string>>{{129, "/p/Office.SPP"}}));
  documents.openSucceeds = false;
  EXPECT_FALSE(openDocumentFile(templates, documents, notices, "/p/old.prj"));
  // The count is still the one from the .odt file: a known type whose opening fails returns false
  // but adds no notice.
  EXPECT_EQ(notices.shown.size(), 1u);
}

TEST(DocTemplatesTest, AReadOnlyProjectSaysSoInItsTitle) {
  EXPECT_EQ(DocTemplates::initialFrameTitle("Office.spp", 1), "Office.spp [Read-Only]");
  EXPECT_EQ(DocTemplates::initialFrameTitle("Office.spp", 0), "Office.spp");
  EXPECT_EQ(DocTemplates::initialFrameTitle("Office.spp", 2), "Office.spp");
}

TEST(DocTemplatesTest, FilterTextsGiveTheirExtensions) {
  EXPECT_EQ(filterExtensions(".mas;.doc"), (std::vector<std::string>{".mas", ".doc"}));
  EXPECT_EQ(filterExtensions("*.mas; *.doc"), (std::vector<std::string>{".mas", ".doc"}));
  EXPECT_EQ(filterExtensions("spp"), (std::vector<std::string>{".spp"}));
  // Empty pieces between separators are dropped rather than returned as empty extensions.
  EXPECT_EQ(filterExtensions(";;"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zeq::ui
