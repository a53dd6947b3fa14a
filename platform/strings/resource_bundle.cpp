/*
 * Turns the text of a resource file into strings, menus, toolbars, accelerator tables, dialog
 * texts and document strings, which are then looked up by id. load reads the file and hands its
 * bytes to loadText, which runs a Reader over them line by line; section headers choose the
 * handler for the lines that follow. The Reader gathers into maps of its own and stops at the
 * first error, and the bundle takes those maps over once the whole text has passed. The lookups
 * here return pointers into the maps, so a pointer must not be kept across a later successful
 * load.
 */
#include "platform/strings/resource_bundle.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "platform/files/whole_file.hpp"
#include "platform/strings/command_ids.hpp"

namespace zeq::strings {

namespace {

constexpr int kMaxResourceId = 65535;  // resource and command ids are 16-bit
// Real menus nest two or three deep; the bound keeps a damaged file from building a tree
// that the recursive walks over menus (and their destruction) would overflow the stack on.
constexpr std::size_t kMaxPopupDepth = 8;

// A backslash takes the next character with it: "\n" and "\t" become a line break and a tab, and
// another character stands for itself, so "\\" gives one backslash.
std::string unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash that ends the text is kept as it is; the size test also keeps the ++i below
    // inside the text.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    const char c = s[++i];
    out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : c);
  }
  return out;
}

// The length of the UTF-8 sequence at s[i], or 0 when it is not a valid one (overlong
// forms, surrogates and code points above U+10FFFF included).
std::size_t utf8Length(std::string_view s, std::size_t i, char32_t* cp = nullptr) {
  // i must be below s.size(), because b(0) is read before a length is tested.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  std::size_t n = 0;
  char32_t v = 0;
  if (c < 0x80) {
    n = 1;
    v = c;
  } else if (c >= 0xC2 && c <= 0xDF) {
    // C0 and C1 could start only overlong forms, so two-byte leads begin at C2. For C3 A9 the lead
    // leaves 3, and the loop below makes (3 << 6) | 0x29 = 0xE9.
    n = 2;
    v = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    v = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    v = c & 0x07u;
  } else {
    return 0;
  }
  // Tested before the loop, so a sequence cut off by the end of the text is refused without
  // reading past it.
  if (s.size() - i < n) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(k) & 0x3Fu);
  }
  // The lead byte does not settle these: E0 80 80 decodes to 0, below the 0x800 where three bytes
  // begin, and F4 90 80 80 to 0x110000. A refused sequence leaves *cp unchanged.
  if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  if (cp) *cp = v;
  return n;
}

// Empty when the line is valid UTF-8 without control characters other than the tab.
std::string checkText(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t n = utf8Length(line, i);
    if (n == 0) return "not valid UTF-8";
    // This sees the raw line, before unescape, so an escape written as backslash and letter
    // passes. A carriage return inside the line is refused; one at its end was already taken off
    // by run().
    if (n == 1 && ((static_cast<unsigned char>(line[i]) < 0x20 && line[i] != '\t') || line[i] == 0x7F))
      return "a control character (write \\n or \\t)";
    i += n;
  }
  return {};
}

// The whole of s must be a number: "", "12a" and a value too large for int are refused, and out
// then keeps its old value. Both bounds are included, so with 1 and 65535 "0" and "65536" fail.
bool parseNumber(std::string_view s, int& out, int lowest, int highest) {
  int v = 0;
  if (s.empty() || s[0] == '+' || s[0] == '-') return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size() || v < lowest || v > highest) return false;
  out = v;
  return true;
}

// The next tab-separated field of `rest`; the last field is the whole remainder.
std::string_view takeField(std::string_view& rest) {
  // From "57600<TAB>1<TAB>New" the first call returns "57600" and leaves "1<TAB>New". Once rest is
  // used up, a further call gives an empty field, which parseNumber refuses; that is how a missing
  // number is caught.
  const std::size_t tab = rest.find('\t');
  std::string_view field = rest.substr(0, tab);
  rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  return field;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

enum class Part { strings, menu, toolbar, accelerators, dialog, document };

struct PartName {
  Part part;
  std::string_view name;
};
// header() matches a section's kind against these names and where() prints them, so a new Part
// needs an entry here as well as its cases in readLine() and header().
constexpr std::array<PartName, 6> kParts = {{{Part::strings, "strings"},
                                             {Part::menu, "menu"},
                                             {Part::toolbar, "toolbar"},
                                             {Part::accelerators, "accelerators"},
                                             {Part::dialog, "dialog"},
                                             {Part::document, "document"}}};

std::string_view nameOf(Part p) {
  for (const PartName& n : kParts)
    if (n.part == p) return n.name;
  return {};
}

// The document-string keys, in the framework's order.
constexpr std::array<std::string_view, 7> kDocumentKeys = {
    "window-title", "doc-name", "file-new-name", "filter-name", "filter-extension", "file-type-id", "file-type-name"};

// The order must follow kDocumentKeys, since documentLine passes an index found there; a mismatch
// would put texts into the wrong fields without an error. The index must be below 7.
std::string* documentField(DocumentStrings& d, std::size_t index) {
  std::string* fields[] = {&d.windowTitle,     &d.docName,    &d.fileNewName, &d.filterName,
                           &d.filterExtension, &d.fileTypeId, &d.fileTypeName};
  return fields[index];
}

// ".spp", ".mas;.doc", ".*": each part a dot and a name without blanks or separators.
bool isFilterExtension(std::string_view s) {
  if (s.empty()) return true;
  std::string_view rest = s;
  while (true) {
    // ".mas;.doc" is taken as ".mas", then ".doc". A trailing ";" leaves an empty part, which the
    // size test refuses, as it does a lone ".".
    const std::size_t semi = rest.find(';');
    const std::string_view part = rest.substr(0, semi);
    if (part.size() < 2 || part[0] != '.') return false;
    for (char c : part.substr(1))
      if (c == ' ' || c == '\t' || c == '/' || c == '\\' || c == '.' || c == ';') return false;
    if (semi == std::string_view::npos) return true;
    rest = rest.substr(semi + 1);
  }
}

// Holds the state of one pass: part_ and partId_ name the section being read, and popups_ the menu
// branches still open. Nothing resets the line count or the maps, so an object serves one run.
class Reader {
 public:
  explicit Reader(const std::string& name) : name_(name) {}

  std::map<int, std::string> texts;
  std::map<int, Menu> menus;
  std::map<int, Toolbar> toolbars;
  std::map<int, AcceleratorTable> accelerators;
  std::map<int, DialogTexts> dialogs;
  std::map<int, DocumentStrings> documents;
  // Written by failAt as "name:line: what", and of use when run() has returned false.
  std::string error;

  bool run(std::string_view bytes) {
    // A UTF-8 byte order mark is dropped, or it would be read as the start of the first line and
    // spoil its header or id.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    while (!bytes.empty()) {
      const std::size_t nl = bytes.find('\n');
      std::string_view l = bytes.substr(0, nl);
      // On a last line without a line break, npos + 1 would wrap to 0 and give the same text again
      // without end, so the rest is made empty instead.
      bytes = nl == std::string_view::npos ? std::string_view() : bytes.substr(nl + 1);
      ++line_;
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      if (!readLine(l)) return false;
    }
    // The end of the text closes the last section too, so a popup left open there is reported.
    return endPart();
  }

 private:
  // Gives false so that a check can end with "return fail(...)" and the refusal travels up through
  // readLine() to run().
  bool fail(const std::string& what) { return failAt(line_, what); }
  bool failAt(int line, const std::string& what) {
    error = name_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }
  std::string where() const { return std::string(nameOf(part_)) + " " + std::to_string(partId_); }

  bool readLine(std::string_view l) {
    if (std::string why = checkText(l); !why.empty()) return fail(why);
    if (part_ == Part::strings) {
      // Lines of a strings section are not trimmed, so the id must start in the first column. The
      // other sections drop leading blanks below, which lets popups be indented.
      if (l.empty() || l[0] == '#') return true;
      if (l[0] == '[') return header(l);
      return numberedString(l);
    }
    while (!l.empty() && (l[0] == ' ' || l[0] == '\t')) l.remove_prefix(1);
    if (l.empty() || l[0] == '#') return true;
    if (l[0] == '[') return header(l);
    std::string_view rest = l;
    const std::string_view keyword = takeField(rest);
    switch (part_) {
      case Part::menu: return menuLine(keyword, rest);
      case Part::toolbar: return toolbarLine(keyword, rest);
      case Part::accelerators: return acceleratorLine(keyword, rest);
      case Part::dialog: return dialogLine(keyword, rest);
      case Part::document: return documentLine(keyword, rest);
      case Part::strings: break;
    }
    return true;
  }

  bool numberedString(std::string_view l) {
    const std::size_t tab = l.find('\t');
    int id = 0;
    // Without a tab the range is empty and from_chars fails. Otherwise the number must end exactly
    // at the tab: "12x<TAB>text" stops at the x and is refused.
    const auto [end, ec] = std::from_chars(l.data(), l.data() + (tab == std::string_view::npos ? 0 : tab), id);
    if (tab == std::string_view::npos || tab == 0 || ec != std::errc{} || end != l.data() + tab || id < 0)
      return fail("not an ID<TAB>text line");
    // "[strings]" may occur more than once; stringLines_ is not cleared in between, so an id
    // repeated in a later section is still found.
    if (!firstLine(stringLines_, id, "string " + std::to_string(id))) return false;
    texts[id] = unescape(l.substr(tab + 1));
    return true;
  }

  // Remembers where `key` was first given; a second time is an error naming both lines.
  template <typename Key>
  bool firstLine(std::map<Key, int>& lines, const Key& key, const std::string& what) {
    // emplace leaves an existing entry alone, so it->second is still the line of the first one.
    const auto [it, added] = lines.emplace(key, line_);
    if (!added) return fail(what + " is given twice (first at line " + std::to_string(it->second) + ")");
    return true;
  }

  bool header(std::string_view l) {
    // Done before part_ and partId_ change, because the message must name the section that holds
    // the open popup.
    if (!endPart()) return false;
    if (l.size() < 3 || l.back() != ']') return fail("a section header is \"[kind ID]\" or \"[strings]\"");
    // "[menu 128]" leaves "menu 128", split at the first blank into kind and id. A second blank
    // would go to parseNumber and be refused.
    std::string_view inside = l.substr(1, l.size() - 2);
    const std::size_t space = inside.find(' ');
    const std::string_view kind = inside.substr(0, space);
    const PartName* found = nullptr;
    for (const PartName& n : kParts)
      if (n.name == kind) found = &n;
    if (!found) return fail("unknown section \"" + std::string(kind) + "\"");
    if (found->part == Part::strings) {
      if (space != std::string_view::npos) return fail("\"[strings]\" takes no id");
      part_ = Part::strings;
      return true;
    }
    int id = 0;
    if (space == std::string_view::npos || !parseNumber(inside.substr(space + 1), id, 1, kMaxResourceId))
      return fail("section \"" + std::string(kind) + "\" needs an id from 1 to 65535");
    part_ = found->part;
    partId_ = id;
    // Kind and id together form the key: a menu and a toolbar may both be 128, two menus may not.
    if (!firstLine(sectionLines_, std::make_pair(static_cast<int>(part_), id), where())) return false;
    // Without this, an accelerator table could not use a key that the table before it had used.
    keysSeen_.clear();
    switch (part_) {
      // Indexing creates the entry, so a section without lines is still found by the lookups.
      case Part::menu: menus[id].id = id; break;
      case Part::toolbar: toolbars[id].id = id; break;
      case Part::accelerators: accelerators[id].id = id; break;
      case Part::dialog: dialogs[id].id = id; break;
      case Part::document: documents[id].templateId = id; break;
      case Part::strings: break;
    }
    return true;
  }

  // The end of a section (a header or the end of the file): no popup may stay open.
  bool endPart() {
    // Reports the innermost open popup at the line that opened it, not at the line where the
    // section ended.
    if (!popups_.empty()) return failAt(popups_.back().second, "popup not closed by \"end\" in " + where());
    return true;
  }

  bool menuText(std::string_view raw, std::string& out) {
    // Unescaped first, so that a tab or line break written as an escape is caught below.
    out = unescape(raw);
    if (out.empty()) return fail("a menu item needs a text");
    if (out.find('\t') != std::string::npos || out.find('\n') != std::string::npos)
      return fail("a menu text holds no tab or line break (keys come from the accelerators)");
    int marks = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] != '&') continue;
      // "&&" stands for a plain ampersand, and its second half is skipped so it does not count as
      // a mark. "Cut && &Paste" has one mark; "Cut & Paste" fails because a blank follows.
      if (i + 1 < out.size() && out[i + 1] == '&') {
        ++i;
        continue;
      }
      if (i + 1 == out.size() || out[i + 1] == ' ') return fail("\"&\" must come before the mnemonic letter");
      ++marks;
    }
    if (marks > 1) return fail("a menu text has one mnemonic at most");
    return true;
  }

  bool menuLine(std::string_view keyword, std::string_view rest) {
    MenuItem item;
    if (keyword == "popup") {
      item.kind = MenuItem::Kind::popup;
      if (!menuText(rest, item.text)) return false;
      // Tested before the push: eight popups may be open at once, and a ninth is refused.
      if (popups_.size() == kMaxPopupDepth)
        return fail("popups nest " + std::to_string(kMaxPopupDepth) + " deep at most");
      // The popup waits here with its line number and joins its parent at "end"; until then
      // children() sends new entries into it.
      popups_.emplace_back(std::move(item), line_);
      return true;
    }
    if (keyword == "end") {
      if (!rest.empty()) return fail("\"end\" takes nothing after it");
      if (popups_.empty()) return fail("\"end\" without a popup");
      // Moved out and popped before children() is called, so that children() gives the parent's
      // list. With the popup still on the stack it would be appended to its own items.
      MenuItem done = std::move(popups_.back().first);
      popups_.pop_back();
      children().push_back(std::move(done));
      return true;
    }
    if (keyword == "item") {
      if (!parseNumber(takeField(rest), item.id, 1, kMaxResourceId))
        return fail("\"item\" needs a command id from 1 to 65535, then its text");
      if (!menuText(rest, item.text)) return false;
    } else if (keyword == "separator") {
      if (!rest.empty()) return fail("\"separator\" takes nothing after it");
      item.kind = MenuItem::Kind::separator;
    } else if (keyword == "recent-files") {
      if (!rest.empty()) return fail("\"recent-files\" takes nothing after it");
      item.kind = MenuItem::Kind::recentFiles;
      item.id = cmd::kFirstRecentFile;
    } else {
      return fail("unknown line \"" + std::string(keyword) + "\" in " + where());
    }
    // "popup" and "end" have returned by now, so this holds for items, separators and the
    // recent-files place.
    if (popups_.empty()) return fail("the top level of a menu holds popups only");
    children().push_back(std::move(item));
    return true;
  }

  // The list of the innermost open popup, or the menu's top level when none is open. Use the
  // reference at once: a change to popups_ can invalidate it.
  std::vector<MenuItem>& children() { return popups_.empty() ? menus[partId_].items : popups_.back().first.items; }

  bool toolbarLine(std::string_view keyword, std::string_view rest) {
    // A separator is stored as a ToolButton left at its defaults.
    ToolButton b;
    if (keyword == "separator") {
      if (!rest.empty()) return fail("\"separator\" takes nothing after it");
    } else if (keyword == "button") {
      // || works from left to right and takeField shortens rest, so the command id is read before
      // the icon id. What remains is the tool tip, which may be empty.
      if (!parseNumber(takeField(rest), b.commandId, 1, kMaxResourceId) ||
          !parseNumber(takeField(rest), b.iconId, 1, kMaxResourceId))
        return fail("\"button\" needs a command id and an icon id from 1 to 65535, then its tool tip");
      b.toolTip = unescape(rest);
    } else {
      return fail("unknown line \"" + std::string(keyword) + "\" in " + where());
    }
    toolbars[partId_].buttons.push_back(std::move(b));
    return true;
  }

  bool acceleratorLine(std::string_view keyword, std::string_view rest) {
    if (keyword != "key") return fail("unknown line \"" + std::string(keyword) + "\" in " + where());
    Accelerator a;
    a.key = std::string(takeField(rest));
    if (!isAcceleratorKey(a.key))
      return fail("\"" + a.key + "\" is not a key as \"Ctrl+N\", \"F1\" or \"Ctrl+Shift+S\" write it");
    // rest goes in whole, not through takeField, so an extra field after the id makes the line
    // fail.
    if (!parseNumber(rest, a.commandId, 1, kMaxResourceId))
      return fail("\"key\" needs a key, then a command id from 1 to 65535");
    // Comparing the text is enough because isAcceleratorKey accepts modifiers in one order.
    // Several keys may give the same command, but a key occurs once in a table.
    if (!firstLine(keysSeen_, a.key, "key " + a.key)) return false;
    accelerators[partId_].keys.push_back(std::move(a));
    return true;
  }

  bool dialogLine(std::string_view keyword, std::string_view rest) {
    DialogTexts& d = dialogs[partId_];
    if (keyword == "caption") {
      if (!firstLine(keysSeen_, std::string("caption"), "the caption")) return false;
      d.caption = unescape(rest);
      return true;
    }
    if (keyword == "control") {
      int id = 0;
      if (!parseNumber(takeField(rest), id, 1, kMaxResourceId))
        return fail("\"control\" needs a control id from 1 to 65535, then its text");
      // The caption and the controls share keysSeen_; the "control " prefix keeps their entries
      // apart.
      if (!firstLine(keysSeen_, "control " + std::to_string(id), "control " + std::to_string(id))) return false;
      d.controls[id] = unescape(rest);
      return true;
    }
    return fail("unknown line \"" + std::string(keyword) + "\" in " + where());
  }

  bool documentLine(std::string_view keyword, std::string_view rest) {
    for (std::size_t i = 0; i < kDocumentKeys.size(); ++i) {
      if (keyword != kDocumentKeys[i]) continue;
      if (!firstLine(keysSeen_, std::string(keyword), "\"" + std::string(keyword) + "\"")) return false;
      std::string text = unescape(rest);
      // 4 is the place of "filter-extension" in kDocumentKeys and must change with that order.
      if (i == 4 && !isFilterExtension(text))
        return fail("\"filter-extension\" is empty or extensions as \".spp\" or \".mas;.doc\"");
      *documentField(documents[partId_], i) = std::move(text);
      return true;
    }
    return fail("unknown line \"" + std::string(keyword) + "\" in " + where());
  }

  std::string name_;
  int line_ = 0;
  Part part_ = Part::strings;
  int partId_ = 0;
  std::vector<std::pair<MenuItem, int>> popups_;  // the open popups and their lines
  std::map<int, int> stringLines_;
  std::map<std::pair<int, int>, int> sectionLines_;
  std::map<std::string, int> keysSeen_;  // within the current section
};

}  // namespace

// Returns 0, -40 when the file cannot be read, or the result of loadText. The path also serves as
// the name in parse messages, and error may be null.
int ResourceBundle::load(const std::string& path, std::string* error) {
  std::string bytes;
  std::string why;
  if (files::readWholeFile(path, bytes, files::kResourceInput, &why) != 0) {
    if (error) *error = why.empty() ? path + ": cannot be read" : why;
    return -40;
  }
  return loadText(bytes, path, error);
}

// On -54 the bundle keeps what it held before, as nothing is moved until the Reader has succeeded.
// A success replaces the old contents entirely; two loads are not merged.
int ResourceBundle::loadText(std::string_view bytes, const std::string& name, std::string* error) {
  Reader r(name);
  if (!r.run(bytes)) {
    if (error) *error = r.error;
    return -54;
  }
  strings_.texts_ = std::move(r.texts);
  menus_ = std::move(r.menus);
  toolbars_ = std::move(r.toolbars);
  accelerators_ = std::move(r.accelerators);
  dialogs_ = std::move(r.dialogs);
  documents_ = std::move(r.documents);
  return 0;
}

namespace {
template <typename Map>
const typename Map::mapped_type* find(const Map& m, int id) {
  // find, unlike operator[], adds no entry for an unknown id; the caller gets null and must test
  // for it.
  auto it = m.find(id);
  return it == m.end() ? nullptr : &it->second;
}
}  // namespace

const Menu* ResourceBundle::menu(int id) const { return find(menus_, id); }
const Toolbar* ResourceBundle::toolbar(int id) const { return find(toolbars_, id); }
const AcceleratorTable* ResourceBundle::accelerators(int id) const { return find(accelerators_, id); }
const DialogTexts* ResourceBundle::dialog(int id) const { return find(dialogs_, id); }
const DocumentStrings* ResourceBundle::documentStrings(int templateId) const { return find(documents_, templateId); }

bool isAcceleratorKey(std::string_view key) {
  static constexpr std::array<std::string_view, 3> kModifiers = {"Ctrl+", "Alt+", "Shift+"};
  static constexpr std::array<std::string_view, 15> kNamed = {"Delete",   "Insert", "Home",   "End", "PageUp",
                                                              "PageDown", "Enter",  "Escape", "Tab", "Back",
                                                              "Space",    "Left",   "Right",  "Up",  "Down"};
  bool ctrlOrAlt = false;
  // One pass in the order Ctrl, Alt, Shift gives a combination a single spelling: "Ctrl+Shift+S"
  // is cut to "S", while "Shift+Ctrl+S" is cut to "Ctrl+S" and refused.
  for (std::size_t m = 0; m < kModifiers.size(); ++m) {
    if (key.substr(0, kModifiers[m].size()) != kModifiers[m]) continue;
    key.remove_prefix(kModifiers[m].size());
    // Indexes 0 and 1 are Ctrl and Alt. A letter or digit needs one of them, since alone or with
    // Shift it is ordinary typing; function and named keys need no modifier.
    ctrlOrAlt = ctrlOrAlt || m < 2;
  }
  if (key.size() == 1) return (isUpper(key[0]) || isDigit(key[0])) && ctrlOrAlt;
  // Takes F1 to F24. "F01" is refused, as a second spelling of F1 would escape the duplicate
  // check.
  if (key.size() >= 2 && key[0] == 'F' && key[1] != '0') {
    int n = 0;
    return parseNumber(key.substr(1), n, 1, 24);
  }
  for (std::string_view n : kNamed)
    if (key == n) return true;
  return false;
}

char32_t mnemonicOf(std::string_view text) {
  // Stops one short of the end, so text[i + 1] exists and a final "&" is ignored. The first single
  // "&" decides: "Cut && &paste" gives 'P'.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    char32_t cp = 0;
    if (utf8Length(text, i + 1, &cp) == 0) return 0;
    // ASCII letters are folded to upper case ('x', 120, becomes 88, 'X'). Letters beyond ASCII
    // come back as written, so a caller comparing those must fold case itself.
    if (cp < 0x80 && cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
    return cp;
  }
  return 0;
}

}  // namespace zeq::strings
