#pragma once
// The 16 x 16 icon lists of the project list, the division tree and the main frame, as
// tables of icon ids in list order (an image's index is its place in the list). The
// adapter loads each id's picture ("<id>.png") into its image list.
//
// The window system's image lists have no overlays, so the project list carries, after
// its 25 icons, each of them again with overlay 5 laid over it: a list row whose section
// has the overlay shows image `withOverlay5(index)`.

#include <array>
#include <cstddef>
#include <vector>

namespace zeq::ui {

struct IconImage {
  int iconId = 0;
  int overlayIconId = 0;  // 0: the plain icon
  friend bool operator==(const IconImage&, const IconImage&) = default;
};

class ImageLst {
 public:
  enum class Loader { projectIcons, treeIcons, twoIcons, frameIcons };

  static constexpr std::array<int, 25> kProjectIcons{167, 158, 159, 162, 168, 166, 160, 161, 171, 186, 204, 205, 263,
                                                     331, 264, 265, 328, 336, 337, 269, 309, 308, 310, 312, 314};
  static constexpr int kProjectIconCount = static_cast<int>(kProjectIcons.size());
  static constexpr std::array<int, 2> kTwoIcons{173, 172};
  static constexpr std::array<int, 2> kFrameIcons{167, 158};
  // Images 19 to 24 of the project list are overlays 1 to 6.
  static constexpr int kFirstOverlayImage = 19;
  static constexpr int kOverlayCount = 6;
  static constexpr int kLaidOverlay = 5;

  // The image that stands for overlay 1-6; -1 outside.
  static int overlayImage(int overlay);
  // The project list's image of `image` (0-24) with overlay 5 over it; -1 outside.
  static int withOverlay5(int image);

  // The background the adapter fills transparent pixels with (the tree's and two-icon
  // lists' white, the frame's light grey); the project list is masked.
  struct Colour {
    int red = 0, green = 0, blue = 0;
  };

  void load(Loader loader);
  void loadProjectIcons() { load(Loader::projectIcons); }
  void loadTreeIcons() { load(Loader::treeIcons); }
  void loadTwoIcons() { load(Loader::twoIcons); }
  void loadFrameIcons() { load(Loader::frameIcons); }
  // Called by the list filler after loadProjectIcons; there is nothing more to do.
  void afterProjectIcons() {}

  const std::vector<IconImage>& images() const { return images_; }
  bool masked() const { return masked_; }
  Colour background() const { return background_; }
  // Colours of the pictures: 8-bit for the project list, 4-bit for the others.
  int colourBits() const { return colourBits_; }

 private:
  std::vector<IconImage> images_;
  bool masked_ = false;
  Colour background_{255, 255, 255};
  int colourBits_ = 4;
};

}  // namespace zeq::ui
