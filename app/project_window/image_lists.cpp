/*
 * Builds one of four icon lists as tables of ids, starting over at each load. The project list
 * gets a second run of its icons with an overlay, whose places withOverlay5() computes.
 */
#include "app/project_window/image_lists.hpp"

namespace zeq::ui {

int ImageLst::overlayImage(int overlay) {
  if (overlay < 1 || overlay > kOverlayCount) return -1;
  // Overlay 5 gives 19 + 5 - 1 = 23, where the project icons hold id 312.
  return kFirstOverlayImage + overlay - 1;
}

int ImageLst::withOverlay5(int image) {
  if (image < 0 || image >= kProjectIconCount) return -1;
  return kProjectIconCount + image;
}

void ImageLst::load(Loader loader) {
  images_.clear();
  masked_ = false;
  colourBits_ = 4;
  background_ = {255, 255, 255};
  auto append = [&](auto const& ids) {
    for (int id : ids) images_.push_back({id, 0});
  };
  switch (loader) {
    case Loader::projectIcons: {
      masked_ = true;
      colourBits_ = 8;
      append(kProjectIcons);
      const int overlayIcon = kProjectIcons[static_cast<std::size_t>(overlayImage(kLaidOverlay))];
      // Must keep the order of the plain icons: image 3's overlaid copy is expected at 25 + 3 =
      // 28.
      for (int id : kProjectIcons) images_.push_back({id, overlayIcon});
      break;
    }
    case Loader::treeIcons:
      append(kProjectIcons);
      append(kTwoIcons);
      break;
    case Loader::twoIcons: append(kTwoIcons); break;
    case Loader::frameIcons:
      background_ = {192, 192, 192};
      append(kFrameIcons);
      break;
  }
}

}  // namespace zeq::ui
