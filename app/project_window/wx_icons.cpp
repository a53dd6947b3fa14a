/*
 * Loads numbered PNG icons from a folder, lays overlays on those that have one, and gathers the
 * results into a toolkit image list. The order of the ImageLst is kept throughout, since tree
 * items refer to their pictures by index. An icon that cannot be loaded becomes a placeholder, so
 * the later indexes do not shift.
 */
#include "app/project_window/wx_icons.hpp"

#include <algorithm>
#include <filesystem>

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include "app/project_window/image_lists.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

constexpr int kIconSide = 16;

// `top` laid over `bottom` by its alpha, both of the icon's size.
wxBitmap laidOver(const wxBitmap& bottom, const wxBitmap& top) {
  wxImage base = bottom.ConvertToImage();
  wxImage over = top.ConvertToImage();
  if (!base.IsOk() || !over.IsOk()) return bottom;
  // The loop below walks both pictures with one pixel index, so their sizes must agree.
  if (over.GetSize() != base.GetSize()) over.Rescale(base.GetWidth(), base.GetHeight());
  if (!base.HasAlpha()) base.InitAlpha();
  if (!over.HasAlpha()) over.InitAlpha();
  // The pointers are taken only after Rescale and InitAlpha, which can replace the buffers.
  unsigned char* rgb = base.GetData();
  unsigned char* alpha = base.GetAlpha();
  const unsigned char* topRgb = over.GetData();
  const unsigned char* topAlpha = over.GetAlpha();
  const int pixels = base.GetWidth() * base.GetHeight();
  for (int p = 0; p < pixels; ++p) {
    const int a = topAlpha[p];
    for (int c = 0; c < 3; ++c) {
      unsigned char& to = rgb[3 * p + c];
      // A top value of 200 with alpha 128 over 100 gives (200 * 128 + 100 * 127) / 255 = 150.
      to = static_cast<unsigned char>((topRgb[3 * p + c] * a + to * (255 - a)) / 255);
    }
    // The larger alpha wins, so an overlay shows even where the picture below is transparent.
    alpha[p] = static_cast<unsigned char>(std::max<int>(alpha[p], a));
  }
  return wxBitmap(base);
}

}  // namespace

std::string iconFolder(const std::string& programFolder) {
  std::string folder = programFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  for (const char* relative : {"icons/", "../icons/"}) {
    // With an error code, a folder that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(folder + relative, ec)) return folder + relative;
  }
  // With neither folder found, the path is returned all the same, and loadIcon then falls back to
  // its placeholder for each icon.
  return folder + "icons/";
}

wxBitmap loadIcon(const std::string& folder, int id) {
  const wxString path = fromUtf8(folder + std::to_string(id) + ".png");
  wxBitmap bitmap;
  // Checked first: a failed load would put up wx's own error box.
  if (wxFileName::FileExists(path) && bitmap.LoadFile(path, wxBITMAP_TYPE_PNG)) return bitmap;
  return wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER, wxSize(kIconSide, kIconSide));
}

std::vector<wxBitmap> iconImages(const ImageLst& list, const std::string& folder) {
  std::vector<wxBitmap> out;
  out.reserve(list.images().size());
  for (const IconImage& image : list.images()) {
    wxBitmap picture = loadIcon(folder, image.iconId);
    if (image.overlayIconId != 0) picture = laidOver(picture, loadIcon(folder, image.overlayIconId));
    out.push_back(picture);
  }
  return out;
}

// The caller takes ownership of the list; the division tree passes it on to its control.
wxImageList* makeImageList(const ImageLst& list, const std::string& folder) {
  auto* images = new wxImageList(kIconSide, kIconSide, true, static_cast<int>(list.images().size()));
  for (const wxBitmap& picture : iconImages(list, folder)) images->Add(picture);
  return images;
}

}  // namespace zeq::ui
