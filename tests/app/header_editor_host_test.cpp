// A header window's project view as the window reaches it: the view's project, and what
// the view forgets when a window goes.

#include "app/project_window/header_editor_host.hpp"

#include <gtest/gtest.h>

#include "tests/app/header_runs.hpp"

namespace zeq::ui {
namespace {

class HeaderHost : public testing::ListViewProject {};

// detach() judges the two pointers separately: it clears the list's editor when that is still the
// going window's, and the document by the same test. The mixed rows prove it: with `mine` and
// `otherDocument` in place, the editor becomes null and the document stays.
TEST_F(HeaderHost, AGoingWindowLeavesWhatAnotherWindowHasSinceAttached) {
  CVantorqPView& v = make();
  testing::RecordingPreview mine, other;
  HeaderDocument myDocument, otherDocument;
  struct Case {
    const char* name;
    HeaderPreviewPort* viewEditor;  // the list's editor when the window goes
    HeaderDocument* viewDocument;   // the view's document then
    HeaderPreviewPort* editorAfter;
    HeaderDocument* documentAfter;
  };
  const Case cases[] = {
      {"its own", &mine, &myDocument, nullptr, nullptr},
      {"another window's", &other, &otherDocument, &other, &otherDocument},
      {"its editor, another document", &mine, &otherDocument, nullptr, &otherDocument},
      {"another editor, its document", &other, &myDocument, &other, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewHeaderEditorHost windowHost(v);
    v.filler->headerEditor = c.viewEditor;
    v.headerDocument = c.viewDocument;
    windowHost.detach(&mine, &myDocument);
    EXPECT_EQ(v.filler->headerEditor, c.editorAfter);
    EXPECT_EQ(v.headerDocument, c.documentAfter);
  }
  // The last case leaves the filler pointing at `other`, a local of this body, while the filler
  // lives until the fixture is destroyed, so the pointers are cleared before the locals go.
  v.filler->headerEditor = nullptr;
  v.headerDocument = nullptr;
}

TEST_F(HeaderHost, AViewWithoutAListHasNoProjectForTheEditor) {
  CVantorqPView& v = make();
  ViewHeaderEditorHost windowHost(v);
  EXPECT_EQ(windowHost.slot(), slot);
  // Kept here because the view is about to lose its pointer; the fixture still owns the list, so
  // it can be examined and put back.
  PFileViewers* viewList = v.filler;
  v.setFiller(nullptr);
  EXPECT_EQ(windowHost.slot(), 0);
  EXPECT_EQ(windowHost.currentSection(), SectionHandle::none());
  testing::RecordingPreview preview;
  windowHost.attachEditor(&preview);
  windowHost.drawHeader(SectionHandle::none());
  windowHost.detach(&preview, nullptr);
  // Still null after attachEditor(): without a list in the view the call had nowhere to put the
  // preview.
  EXPECT_EQ(viewList->headerEditor, nullptr);
  v.setFiller(viewList);
  windowHost.attachEditor(&preview);
  EXPECT_EQ(viewList->headerEditor, &preview);
  viewList->headerEditor = nullptr;
}

}  // namespace
}  // namespace zeq::ui
