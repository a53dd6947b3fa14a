#pragma once
// The preview beside the add-files dialog's file list: the folder just entered, or the
// header of the file just selected (its number, title and two further lines), and
// whether a structured file was among those previewed, which decides after the dialog
// whether the project window shows structured sections.
//
// The dialog's adapter turns its notices into the three events below and shows
// previewText() after each event that changed it. The text is UTF-8 with CR LF line
// breaks; the adapter shows CR LF as line breaks.

#include <string>

namespace zeq {
class StructuredHeaderSource;
}

namespace zeq::ui {

class AddFilesPreview {
 public:
  // `interfaceLanguage` 0 English, else French. `structured` reads structured headers;
  // null: the program's parser.
  explicit AddFilesPreview(int interfaceLanguage, StructuredHeaderSource* structured = nullptr);

  // The dialog was opened: nothing shown, nothing seen. True when the text changed.
  bool initialise();
  // The dialog shows another folder: "Folder:" (French "Répertoire :") and the folder.
  // The selection notice that follows is not previewed.
  bool folderChanged(const std::string& folder);
  // The selection changed: `fileSpec` names the file in `folder`, or is a list of names in
  // double quotes of which the first is previewed; an absolute name stands for itself.
  bool selectionChanged(const std::string& folder, const std::string& fileSpec);

  // The toolkit's notice of a change, as the dialog reports it: the current folder and
  // the selected path (empty for none). A selected folder, or nothing selected in a
  // folder not seen before, is a folder change; a selected file a selection change.
  bool currentSelection(const std::string& folder, const std::string& selected);

  const std::string& previewText() const { return text_; }
  bool structuredFileSeen() const { return structuredSeen_; }
  bool folderJustChanged() const { return folderJustChanged_; }

  // The preview of one file's header as the dialog shows it; empty when the file has no
  // header the reader finds. `structured` is set when the file is structured.
  static std::string previewOfFile(const std::string& path, bool& structured, StructuredHeaderSource* source = nullptr);
  static std::string folderText(const std::string& folder, int interfaceLanguage);

 private:
  bool show(std::string text);

  int language_;
  StructuredHeaderSource* structured_;
  std::string text_;
  std::string lastFolder_;
  bool folderJustChanged_ = false;
  bool structuredSeen_ = false;
};

}  // namespace zeq::ui
