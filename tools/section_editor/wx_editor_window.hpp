#pragma once
// The section editor's window: the section's text as it stands on paper, each line at
// its level's column stop, bold and underline drawn, the header lines above the text
// greyed and out of reach, the section's width as a margin line. Every edit goes to the
// session's edits (SectionEdits), which keep what they do not touch; the window draws the
// text and takes the keys, the mouse and the menus.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/weakref.h>

#include "tools/section_editor/editor_session.hpp"
#include "tools/section_editor/wx_run_questions.hpp"
#include "tools/section_editor/editor_texts.hpp"

class wxDialog;

namespace zeq::section_editor {

class WxSectionEditorFrame;

// The text drawn, with a caret and a selection, over a section's edits.
class EditorCanvas final : public wxScrolledCanvas {
 public:
  EditorCanvas(wxWindow* parent, WxSectionEditorFrame& frame);

  // The font the text is set in (the project's face and size where the text names them).
  void setTextFont(const wxFont& font);
  // The section's width, in columns of the font; 0 for none.
  void setMarginColumns(int columns) { marginColumns_ = columns; }
  int marginColumns() const { return marginColumns_; }
  // The lines changed: sizes and redraws.
  void textChanged();
  // Where a place's character begins, in the canvas's client coordinates.
  wxPoint pointOf(TextPos p) const;
  // The place nearest a client point.
  TextPos placeAt(wxPoint client) const;
  int lineHeight() const { return lineHeight_; }
  int columnWidth() const { return columnWidth_; }
  // Scrolls so the caret is in sight.
  void showCaret();

 private:
  void onPaint(wxPaintEvent& event);
  void onKeyDown(wxKeyEvent& event);
  void onChar(wxKeyEvent& event);
  void onMouseDown(wxMouseEvent& event);
  void onMouseDrag(wxMouseEvent& event);
  int textColumn(std::size_t line) const;  // 0-based column of the line's first character

  WxSectionEditorFrame& frame_;
  wxFont font_, bold_;
  int lineHeight_ = 16;
  int columnWidth_ = 8;
  int ascent_ = 12;
  int marginColumns_ = 0;
  // The column Up and Down keep to.
  std::optional<int> goalColumn_;
};

class WxSectionEditorFrame final : public wxFrame {
 public:
  explicit WxSectionEditorFrame(EditorSession& session);
  ~WxSectionEditorFrame() override;

  EditorSession* session() { return session_; }
  const EditorTexts& texts() const { return *texts_; }
  EditorCanvas* canvas() { return canvas_; }

  // The caret and the selection (from the anchor to the caret).
  TextPos caret() const { return caret_; }
  TextPos anchor() const { return anchor_; }
  bool hasSelection() const { return anchor_ != caret_; }
  // The caret put at `p` (kept inside the text); `extend` keeps the anchor.
  void setCaret(TextPos p, bool extend = false);
  void selectAll();
  std::string selectedText() const;  // UTF-8, lines apart by "\n"

  // What the keys and menus do. Text is UTF-8 as typed; a character code page 437 lacks
  // is refused with a message naming it, and nothing is put in.
  bool typeText(const std::string& utf8);
  void newLine();
  void eraseBackward();
  void eraseForward();
  void onUndo();
  void onRedo();
  void onCut();
  void onCopy();
  void onPaste();
  void onBold();
  void onUnderline();
  void changeLevel(int by);
  void setLineKind(LineKind kind);
  void insertLine(bool after);
  void deleteLine();
  // Find: the next occurrence selected, or a message; Replace: the selection replaced
  // when it is the text looked for, then the next one found.
  bool findNext(const std::string& utf8, const FindOptions& options, bool backward = false);
  bool replaceOne(const std::string& what, const std::string& with, const FindOptions& options);
  std::size_t replaceAll(const std::string& what, const std::string& with, const FindOptions& options);
  void showFind(bool replace);
  void onSave();
  void onSaveAndClose();
  void onDiscard();
  // The text differs from what the file holds.
  bool modified() const;

  // What the session asks of it.
  void showOpened(bool maximised, bool toolBar);
  void refreshText();
  void placed() { placed_ = true; }
  // The session is going: nothing reaches it any more.
  void detach();

  // Messages to the user (a message box unless replaced).
  std::function<void(const std::string&)> showMessage;
  // The question before a window with changes closes: wxID_YES (save), wxID_NO (do not
  // save) or wxID_CANCEL; a message box with the bundle's words unless replaced.
  std::function<int()> askSave;

 private:
  void buildMenus();
  void buildToolBar();
  void updateStatus();
  void updateTitle();
  void onClose(wxCloseEvent& event);
  // Tells why an edit was not made (the header's own message); true when it was made.
  bool made(EditRefusal refusal);
  // The lines the selection (else the caret) covers.
  std::pair<std::size_t, std::size_t> selectedLines() const;
  std::pair<TextPos, TextPos> ordered() const;
  std::optional<std::string> cp437Of(const std::string& utf8);

  EditorSession* session_;
  const EditorTexts* texts_;
  EditorCanvas* canvas_ = nullptr;
  TextPos caret_, anchor_;
  bool placed_ = false;
  wxWeakRef<wxDialog> find_;
};

// The session's view of its frame.
class WxSessionWindow final : public SessionWindow {
 public:
  explicit WxSessionWindow(EditorSession& session);
  ~WxSessionWindow() override;

  WxSectionEditorFrame* frame() const { return frame_.get(); }

  void open(bool maximised, bool toolBar) override;
  void moveTo(int left, int top) override;
  void resize(const std::string& kind, int width, int height) override;
  void raise() override;
  void refresh() override;
  void showError(const std::string& message) override;
  void close() override;
  void askToSaveBeforeEnd(const std::string& number, std::function<void(EndChoice)> answer) override;
  void offerRecovery(const std::string& number, const std::string& when, std::function<void(bool)> answer) override;
  // The question showing now; null when none (tests answer it).
  WxRunQuestion* question() const { return question_.get(); }

 private:
  bool french_;
  wxWeakRef<WxSectionEditorFrame> frame_;
  wxWeakRef<WxRunQuestion> question_;
};

}  // namespace zeq::section_editor
