#include "app/editing/section_frame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zeq::ui {
namespace {

struct Link final : EditorWindowLink {
  int retMoveWindow(int left, int top) override {
    sent.push_back("move " + std::to_string(left) + " " + std::to_string(top));
    return 0;
  }
  int retResizeWindow(int kind, int width, int height) override {
    sent.push_back("size " + std::to_string(kind) + " " + std::to_string(width) + " " + std::to_string(height));
    return 0;
  }
  std::vector<std::string> sent;
};

struct View final : SectionFrameView {
  Rect screenRect() const override { return rect; }
  void appendLogLine(const std::string& line) override { log.push_back(line); }
  EditorWindowLink* editorLink() override { return linked ? &link : nullptr; }
  Rect rect{110, 220, 500, 520};
  Link link;
  bool linked = true;
  std::vector<std::string> log;
};

const Rect kFrame{100, 200, 502, 502};

TEST(SectionFrameTest, WithoutAViewItRemembersWhereTheEditorWindowGoes) {
  CChildFrame frame;
  EXPECT_EQ(frame.editorSize, EditorSize{});
  EXPECT_EQ(frame.editorRect, Rect{});

  // Sized before its view is active: nothing is sent, the size less 2 is kept.
  frame.OnSize(0, 400, 300, nullptr);
  EXPECT_EQ(frame.editorSize, (EditorSize{398, 298}));
  EXPECT_EQ(frame.editorRect, (Rect{0, 0, 398, 298}));

  // The section view's first update records the frame's own place, top + 1, as the base
  // the editor window is placed from.
  frame.MoveEditorWindow(kFrame, nullptr);
  EXPECT_EQ(frame.editorRect, (Rect{100, 201, 498, 499}));
  frame.OnMove({30, 40, 0, 0}, nullptr);
  EXPECT_EQ(frame.editorRect, (Rect{30, 41, 428, 339}));
}

TEST(SectionFrameTest, WithAViewTheEditorGetsEveryMoveAndSizeAndTheViewLogsThem) {
  CChildFrame frame;
  View view;
  frame.OnMove(kFrame, &view);
  frame.OnSize(CChildFrame::sizeKind(false, false), 400, 300, &view);
  frame.OnSize(CChildFrame::sizeKind(true, false), 1000, 700, &view);
  frame.OnSize(CChildFrame::sizeKind(false, true), 160, 24, &view);
  // The view's place, not the frame's.
  EXPECT_EQ(view.link.sent,
            (std::vector<std::string>{"move 110 221", "size 0 398 298", "size 2 998 698", "size 1 158 22"}));
  EXPECT_EQ(view.log,
            (std::vector<std::string>{"MoveEditorWindow: left=110 top=221", "ReSizeEditorWindow: cx=398 cy=298",
                                      "ReSizeEditorWindow: cx=998 cy=698", "ReSizeEditorWindow: cx=158 cy=22"}));
  // What a view has is not remembered for a later one.
  EXPECT_EQ(frame.editorRect, Rect{});
  EXPECT_EQ(frame.editorSize, EditorSize{});

  // A view whose run has no link yet still logs.
  View unlinked;
  unlinked.linked = false;
  frame.OnMove(kFrame, &unlinked);
  EXPECT_EQ(unlinked.log, (std::vector<std::string>{"MoveEditorWindow: left=110 top=221"}));
}

TEST(SectionFrameTest, SizeKindsAndWhoseFrameShows) {
  EXPECT_EQ(CChildFrame::sizeKind(false, false), 0);
  EXPECT_EQ(CChildFrame::sizeKind(false, true), 1);
  EXPECT_EQ(CChildFrame::sizeKind(true, false), 2);
  EXPECT_FALSE(CChildFrame::ActivateFrame(CChildFrame::kExternalEditor));
  EXPECT_TRUE(CChildFrame::ActivateFrame(CChildFrame::kWordEditor));
  EXPECT_FALSE(CChildFrame::ActivateFrame(CChildFrame::kShellPrint));
}

}  // namespace
}  // namespace zeq::ui
