#pragma once
// The program's 16 x 16 icons as pictures: one "<id>.png" file each, and the images of an
// icon list (ImageLst) in its order, overlays laid over their icons.

#include <string>
#include <vector>

#include <wx/bitmap.h>

class wxImageList;

namespace zeq::ui {

class ImageLst;

// Where the icons are: installed, in the program folder's icons/; in the source tree,
// beside the data folder.
std::string iconFolder(const std::string& programFolder);

// The picture of icon `id` in `folder` (ending with "/"); the toolkit's missing-image
// picture when the file is missing or unreadable.
wxBitmap loadIcon(const std::string& folder, int id);

// The images of `list` in list order.
std::vector<wxBitmap> iconImages(const ImageLst& list, const std::string& folder);
// The same as an image list for the tree control (the caller owns it).
wxImageList* makeImageList(const ImageLst& list, const std::string& folder);

}  // namespace zeq::ui
