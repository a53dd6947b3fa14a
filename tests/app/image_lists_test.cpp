/*
 * Loads ImageLst's icon lists one after another and compares icon ids, background colour and
 * masking with fixed values. Position is what counts: the overlay functions turn a number into an
 * index of the loaded list, so an icon added or moved in the middle shifts what they point at.
 */
#include "app/project_window/image_lists.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zeq::ui {
namespace {

std::vector<int> ids(const ImageLst& list) {
  std::vector<int> out;
  for (const auto& i : list.images()) out.push_back(i.iconId);
  return out;
}

TEST(ImageListsTest, OverlaysAreTheSixStatusIconsAndOverlayFiveIsLaidOverEveryProjectIcon) {
  ImageLst list;
  list.loadProjectIcons();
  const auto& images = list.images();
  ASSERT_EQ(images.size(), 50u);
  // Overlay numbers start at 1, so overlay 5 is overlayIcons[4], icon 312, the same id that the
  // overlaid copies must carry below.
  const int overlayIcons[] = {269, 309, 308, 310, 312, 314};
  for (int overlay = 1; overlay <= 6; ++overlay) {
    SCOPED_TRACE(overlay);
    const int image = ImageLst::overlayImage(overlay);
    ASSERT_GE(image, 0);
    EXPECT_EQ(images[static_cast<std::size_t>(image)].iconId, overlayIcons[overlay - 1]);
  }
  EXPECT_EQ(ImageLst::overlayImage(0), -1);
  EXPECT_EQ(ImageLst::overlayImage(7), -1);

  for (int i = 0; i < ImageLst::kProjectIconCount; ++i) {
    SCOPED_TRACE(i);
    const auto& plain = images[static_cast<std::size_t>(i)];
    const auto& laid = images[static_cast<std::size_t>(ImageLst::withOverlay5(i))];
    EXPECT_EQ(plain.overlayIconId, 0);
    EXPECT_EQ(laid.iconId, plain.iconId);
    EXPECT_EQ(laid.overlayIconId, 312);
  }
  // An index outside the project icons gives -1 instead of some other image.
  EXPECT_EQ(ImageLst::withOverlay5(-1), -1);
  EXPECT_EQ(ImageLst::withOverlay5(25), -1);
  EXPECT_TRUE(list.masked());
}

TEST(ImageListsTest, TreeTwoAndFrameListsInTheirOrders) {
  ImageLst tree;
  tree.loadTreeIcons();
  std::vector<int> expected(ImageLst::kProjectIcons.begin(), ImageLst::kProjectIcons.end());
  // The tree list has the plain project icons without overlaid copies, then the two icons of
  // loadTwoIcons() in the same order.
  expected.push_back(173);
  expected.push_back(172);
  EXPECT_EQ(ids(tree), expected);
  EXPECT_EQ(tree.background().red, 255);

  ImageLst two;
  two.loadTwoIcons();
  EXPECT_EQ(ids(two), (std::vector<int>{173, 172}));

  ImageLst frame;
  frame.loadFrameIcons();
  EXPECT_EQ(ids(frame), (std::vector<int>{167, 158}));
  EXPECT_EQ(frame.background().green, 192);
  EXPECT_FALSE(frame.masked());
}

}  // namespace
}  // namespace zeq::ui
