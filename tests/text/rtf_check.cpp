/*
 * Walks an RTF document once, up to its closing brace, with a stack of open groups, and gathers
 * what the tables define and what the text refers to. Each group takes over the zone and the list
 * or override index of its parent, so a number deep inside a table is still credited to the right
 * entry. A fault met on the way ends the walk at once with a message giving its byte. References
 * are looked up only after the walk, so \deff may stand before the font table it points into.
 */
#include "rtf_check.hpp"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zeq::test_support {

namespace {

// Subgroups inherit the zone, so it tells which table surrounds a group at whatever depth.
enum class Zone { None, FontTable, StyleSheet, ListTable, OverrideTable };
// The role belongs to one group and is not inherited: a direct child of the style sheet group
// becomes a StyleEntry, while a group inside that entry starts as Generic again.
enum class Role { Generic, StyleSheetRoot, StyleEntry, List, ListLevel, Override };

struct Group {
  Zone zone = Zone::None;
  Role role = Role::Generic;
  bool beforeFirstWord = true;  // no control word yet (\* does not count)
  bool numbered = false;        // a style entry that named its number
  // Both are indexes, not pointers, because lists and overrides grow during the walk and may move
  // their elements.
  int list = -1;                // index into lists: the list this group lies in
  int override = -1;            // index into overrides
};

struct ListDef {
  long long id = -1;
  int levels = 0;
};

struct OverrideDef {
  long long ls = -1;
  long long listId = -1;
};

struct Reference {
  std::string word;
  long long value;
  std::size_t offset;
};

// Plain range comparisons do not depend on the locale and are defined for negative char values
// too.
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLowerHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

std::string at(std::size_t offset) { return " at byte " + std::to_string(offset); }

std::string describe(const Reference& r) { return "\\" + r.word + std::to_string(r.value) + at(r.offset); }

}  // namespace

std::string checkRtf(std::string_view rtf) {
  // Only line ends may follow the document's closing brace.
  std::size_t end = rtf.size();
  while (end > 0 && (rtf[end - 1] == '\r' || rtf[end - 1] == '\n')) --end;
  if (end == 0) return "empty document";
  if (rtf[0] != '{') return "the document does not start with '{'";
  if (rtf[end - 1] != '}') return "the document does not end with '}'";

  std::vector<Group> stack;
  std::set<long long> fonts;
  std::set<long long> styles;
  std::vector<ListDef> lists;
  std::vector<OverrideDef> overrides;
  std::vector<Reference> fontRefs;
  std::vector<Reference> styleRefs;
  std::vector<Reference> listRefs;
  std::vector<Reference> levelRefs;

  std::size_t i = 0;
  while (i < end) {
    const char c = rtf[i];
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) return "raw byte 0x" + std::string{"0123456789abcdef"[b >> 4], "0123456789abcdef"[b & 15]} + at(i);
    if (c == '{') {
      Group g;
      if (!stack.empty()) {
        const Group& parent = stack.back();
        g.zone = parent.zone;
        g.list = parent.list;
        g.override = parent.override;
        // The new group is complete before push_back, which may move the stack and leave parent
        // dangling.
        if (parent.role == Role::StyleSheetRoot) g.role = Role::StyleEntry;
      }
      stack.push_back(g);
      ++i;
      continue;
    }
    if (c == '}') {
      if (stack.empty()) return "a '}' closes no group" + at(i);
      const Group g = stack.back();
      stack.pop_back();
      // A style entry that closes without a number stands for style 0, so {Normal;} in the style
      // sheet makes \s0 a valid reference.
      if (g.role == Role::StyleEntry && !g.numbered) styles.insert(0);
      // The outermost group may close only at the last byte. In {}{} it closes at byte 1 while end
      // is 4, so the message names byte 2.
      if (stack.empty() && i + 1 != end) return "text after the document's closing brace" + at(i + 1);
      ++i;
      continue;
    }
    if (c != '\\') {
      if (stack.empty()) return "text outside the document" + at(i);
      ++i;
      continue;
    }

    // A control word or symbol.
    const std::size_t start = i;
    if (i + 1 >= end) return "a backslash ends the document" + at(i);
    const char n = rtf[i + 1];
    if (n == '\'') {
      if (i + 3 >= end || !isLowerHex(rtf[i + 2]) || !isLowerHex(rtf[i + 3]))
        return "\\' without two lower-case hex digits" + at(i);
      i += 4;
      continue;
    }
    if (!isLower(n)) {
      // Escaped braces leave here and never touch the stack. An upper-case letter or a line end
      // after the backslash is not in the set and is reported, with '?' in place of a control
      // character.
      static constexpr std::string_view kSymbols = "\\{}~*-_:|";
      if (kSymbols.find(n) == std::string_view::npos)
        return std::string("unknown control symbol \\") + (static_cast<unsigned char>(n) < 0x20 ? '?' : n) + at(i);
      i += 2;
      continue;
    }
    std::size_t j = i + 1;
    while (j < end && isLower(rtf[j])) ++j;
    const std::string word(rtf.substr(i + 1, j - i - 1));
    bool hasValue = false;
    long long value = 0;
    bool negative = false;
    // A minus sign belongs to the word only when a digit follows; otherwise it is left to be read
    // as text.
    if (j < end && rtf[j] == '-' && j + 1 < end && isDigit(rtf[j + 1])) {
      negative = true;
      ++j;
    }
    while (j < end && isDigit(rtf[j])) {
      hasValue = true;
      // The cap of 2^40 keeps the next step, value * 10 + 9, far below the limit of long long,
      // however many digits follow.
      value = std::min(value * 10 + (rtf[j] - '0'), 1LL << 40);
      ++j;
    }
    if (negative) value = -value;
    // One blank delimits the word and is part of it; a second blank would be text.
    if (j < end && rtf[j] == ' ') ++j;
    i = j;

    if (stack.empty()) return "control word outside the document" + at(start);
    Group& g = stack.back();
    // Only the first control word decides what a group is. Symbols never get this far, so in
    // {\*\listtable the word listtable still counts as the first.
    if (g.beforeFirstWord) {
      g.beforeFirstWord = false;
      if (word == "fonttbl") {
        g.zone = Zone::FontTable;
      } else if (word == "stylesheet") {
        g.zone = Zone::StyleSheet;
        g.role = Role::StyleSheetRoot;
      } else if (word == "listtable") {
        g.zone = Zone::ListTable;
      } else if (word == "listoverridetable") {
        g.zone = Zone::OverrideTable;
      } else if (word == "list" && g.zone == Zone::ListTable && g.list < 0) {
        g.role = Role::List;
        lists.push_back({});
        g.list = static_cast<int>(lists.size()) - 1;
      } else if (word == "listlevel" && g.zone == Zone::ListTable && g.list >= 0) {
        g.role = Role::ListLevel;
        ++lists[static_cast<std::size_t>(g.list)].levels;
      } else if (word == "listoverride" && g.zone == Zone::OverrideTable && g.override < 0) {
        g.role = Role::Override;
        overrides.push_back({});
        g.override = static_cast<int>(overrides.size()) - 1;
      }
    }
    if (!hasValue) continue;

    const Reference ref{word, value, start};
    if (word == "f" || word == "af" || word == "deff") {
      // Inside the font table only \f defines a font; \af there is a reference like those in the
      // text.
      if (g.zone == Zone::FontTable && word == "f")
        fonts.insert(value);
      else
        fontRefs.push_back(ref);
    } else if (word == "s") {
      if (g.zone == Zone::StyleSheet) {
        styles.insert(value);
        // The entry this number belongs to is the innermost style entry.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
          if (it->role == Role::StyleEntry) {
            it->numbered = true;
            break;
          }
        }
      } else {
        styleRefs.push_back(ref);
      }
    } else if (word == "cs" || word == "ds" || word == "ts") {
      // Character, section and table styles are not recorded or checked. Their number only marks
      // the entry as numbered, so that closing it does not define style 0.
      for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->role == Role::StyleEntry) {
          it->numbered = true;
          break;
        }
      }
    } else if (word == "ls") {
      if (g.zone == Zone::OverrideTable && g.override >= 0)
        overrides[static_cast<std::size_t>(g.override)].ls = value;
      else
        listRefs.push_back(ref);
    } else if (word == "listid") {
      // A \listid directly in a level group is ignored, so it cannot replace the id of the
      // surrounding list.
      if (g.zone == Zone::ListTable && g.list >= 0 && g.role != Role::ListLevel)
        lists[static_cast<std::size_t>(g.list)].id = value;
      else if (g.zone == Zone::OverrideTable && g.override >= 0)
        overrides[static_cast<std::size_t>(g.override)].listId = value;
    } else if (word == "ilvl") {
      levelRefs.push_back(ref);
    }
  }
  // A final brace that is escaped gets past the first checks but closes nothing: {a\} ends here
  // with 1 group left open.
  if (!stack.empty()) return "unbalanced braces: " + std::to_string(stack.size()) + " group(s) left open";

  for (const Reference& r : fontRefs)
    if (fonts.count(r.value) == 0) return describe(r) + " is not in the font table";
  for (const Reference& r : styleRefs)
    if (styles.count(r.value) == 0) return describe(r) + " is not in the style sheet";
  int levels = 0;
  for (const OverrideDef& o : overrides) {
    const auto list = std::find_if(lists.begin(), lists.end(), [&](const ListDef& l) { return l.id == o.listId; });
    if (list == lists.end()) return "list override \\ls" + std::to_string(o.ls) + " names no list of the list table";
  }
  // The limit is the largest level count of all lists, not that of the list a paragraph uses.
  // Without any list it stays 0, and even \ilvl0 is reported.
  for (const ListDef& l : lists) levels = std::max(levels, l.levels);
  for (const Reference& r : listRefs) {
    const bool defined =
        std::any_of(overrides.begin(), overrides.end(), [&](const OverrideDef& o) { return o.ls == r.value; });
    if (!defined) return describe(r) + " is not in the list override table";
  }
  for (const Reference& r : levelRefs)
    if (r.value < 0 || r.value >= levels)
      return describe(r) + " is beyond the " + std::to_string(levels) + " level(s) of the list table";
  return {};
}

}  // namespace zeq::test_support
