#pragma once
// The stand-in editor's window: the rows of one section (level, text) in a list, the
// selected row's level, kind and text below it, and the commands Save, Save and close,
// Close without saving, with the line commands on the keyboard and in the Line menu. All
// it does goes to the section's session and its rows; the window only shows them.

#include <functional>
#include <string>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "tools/section_editor/editor_session.hpp"
#include "tools/section_editor/wx_run_questions.hpp"

class wxChoice;
class wxListEvent;
class wxSpinCtrl;
class wxTextCtrl;

namespace zeq::section_editor {

class RowList;

class WxSectionEditorFrame final : public wxFrame {
 public:
  explicit WxSectionEditorFrame(EditorSession& session);
  ~WxSectionEditorFrame() override;

  // The handlers the menus, keys and controls call.
  void selectRow(long row);
  long selectedRow() const { return selected_; }
  void setRowText(const std::string& utf8);
  void setRowLevel(int level);
  void changeLevel(int by);
  void setRowKind(LineKind kind);
  void insertRow(bool after);
  void deleteRow();
  void onSave();
  void onSaveAndClose();
  void onDiscard();

  // What the session asks of it.
  void showOpened(bool maximised, bool toolBar);
  void refreshRows();
  // The session is going: nothing reaches it any more.
  void detach();

  // Messages to the user (a message box unless replaced).
  std::function<void(const std::string&)> showMessage;

 private:
  void buildMenus();
  void buildToolBar();
  void loadEditors();
  void updateStatus();
  void onClose(wxCloseEvent& event);
  void onListSelected(wxListEvent& event);

  EditorSession* session_;
  RowList* list_ = nullptr;
  wxSpinCtrl* level_ = nullptr;
  wxChoice* kind_ = nullptr;
  wxTextCtrl* text_ = nullptr;
  long selected_ = -1;
  bool loading_ = false;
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
