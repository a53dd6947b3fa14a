#pragma once
// A whole resource bundle ("ZEQResE.strings", "ZEQResF.strings"): the numbered strings and,
// in sections of their own, the menus, toolbars, accelerator tables, dialog texts and the
// document strings of the templates. One UTF-8 text file per language; the format is
// written down in docs/formats/resource-bundle.md. Standard library only: the window side
// builds its menus and dialogs from these records.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings/string_bundle.hpp"

namespace zeq::strings {

struct MenuItem {
  enum class Kind { command, separator, popup, recentFiles };  // recentFiles: where the list goes
  Kind kind = Kind::command;
  int id = 0;                   // command id (0 for separator/popup; the first recent-file id for recentFiles)
  std::string text;             // UTF-8, "&" marks the mnemonic, no accelerator text
  std::vector<MenuItem> items;  // a popup's items
};
struct Menu {
  int id = 0;
  std::vector<MenuItem> items;  // top level: popups
};
struct ToolButton {
  int commandId = 0;  // 0: separator
  int iconId = 0;
  std::string toolTip;
};
struct Toolbar {
  int id = 0;
  std::vector<ToolButton> buttons;
};
struct Accelerator {
  int commandId = 0;
  std::string key;  // "Ctrl+N", "F1", "Shift+F10", "Ctrl+Shift+S"
};
struct AcceleratorTable {
  int id = 0;
  std::vector<Accelerator> keys;
};
struct DialogTexts {
  int id = 0;
  std::string caption;
  std::map<int, std::string> controls;
};
// A document template's strings, in the framework's order.
struct DocumentStrings {
  int templateId = 0;
  std::string windowTitle, docName, fileNewName, filterName, filterExtension, fileTypeId, fileTypeName;
};

class ResourceBundle {
 public:
  // 0; -40 the file cannot be read; -54 a bad line ("FILE:LINE: what" in error). A failed
  // load keeps what was loaded before.
  int load(const std::string& path, std::string* error = nullptr);
  // The same over bytes already in memory; `name` stands for the file in messages.
  int loadText(std::string_view bytes, const std::string& name, std::string* error = nullptr);

  const StringBundle& strings() const { return strings_; }
  const Menu* menu(int id) const;
  const Toolbar* toolbar(int id) const;
  const AcceleratorTable* accelerators(int id) const;
  const DialogTexts* dialog(int id) const;
  const DocumentStrings* documentStrings(int templateId) const;

  // Every part, in id order, for the checks that compare two bundles.
  const std::map<int, Menu>& menus() const { return menus_; }
  const std::map<int, Toolbar>& toolbars() const { return toolbars_; }
  const std::map<int, AcceleratorTable>& acceleratorTables() const { return accelerators_; }
  const std::map<int, DialogTexts>& dialogs() const { return dialogs_; }
  const std::map<int, DocumentStrings>& documents() const { return documents_; }

 private:
  StringBundle strings_;
  std::map<int, Menu> menus_;
  std::map<int, Toolbar> toolbars_;
  std::map<int, AcceleratorTable> accelerators_;
  std::map<int, DialogTexts> dialogs_;
  std::map<int, DocumentStrings> documents_;
};

// True when `key` is written as the accelerator tables write keys: the modifiers in the
// order Ctrl, Alt, Shift, each at most once, then one key; a letter or digit needs Ctrl
// or Alt, so that no accelerator takes a character the user types.
bool isAcceleratorKey(std::string_view key);

// The "&" mnemonic letter of a menu text, or 0 ("&&" is a plain ampersand).
char32_t mnemonicOf(std::string_view text);

}  // namespace zeq::strings
