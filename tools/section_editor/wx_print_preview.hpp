#pragma once
// File > Print Preview in the editor's window: the section's pages as the printer will
// print them, drawn by the same page painter into an image of each page, one page at a
// time with its number, Previous and Next (Page Up, Page Down), Print (the pages go to the
// printer as a print command sends them, without a dialog) and Close (Escape).

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "tools/section_editor/page_layout.hpp"

class wxButton;
class wxScrolledWindow;
class wxStaticBitmap;
class wxStaticText;

namespace zeq::section_editor {

class EditorSession;
class EditorTexts;

// The menu command's id in the editor's window, and what it does: the preview of the
// session's section as it stands, shown modally over `parent`.
inline constexpr int kPrintPreviewCommand = wxID_PREVIEW;
void showPrintPreview(wxWindow* parent, EditorSession& session);
// The menu item's text and help in the session's language.
std::string printPreviewMenuText(const EditorSession& session);
std::string printPreviewMenuHelp(const EditorSession& session);

class WxPrintPreview final : public wxDialog {
 public:
  // `print` prints every page: empty, or the message that says why it could not.
  WxPrintPreview(wxWindow* parent, const EditorTexts& texts, const std::string& sectionName,
                 std::vector<LaidOutPage> pages, PageFormat format, std::function<std::string()> print);

  int page() const { return page_; }  // 1-based
  int pageCount() const { return static_cast<int>(pages_.size()); }
  void showPage(int page);
  void printPages();
  // What a print told (its failure, or the pages sent); empty before.
  const std::string& lastNotice() const { return notice_; }

 private:
  void onKey(wxKeyEvent& event);

  const EditorTexts& texts_;
  std::vector<LaidOutPage> pages_;
  PageFormat format_;
  std::function<std::string()> print_;
  int page_ = 0;
  std::string notice_;
  wxScrolledWindow* canvas_ = nullptr;
  wxStaticBitmap* picture_ = nullptr;
  wxStaticText* pageLabel_ = nullptr;
  wxStaticText* noticeLabel_ = nullptr;
  wxButton* previous_ = nullptr;
  wxButton* next_ = nullptr;
};

}  // namespace zeq::section_editor
