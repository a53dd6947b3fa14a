// The whole resource bundle: its sections read into menus, toolbars, keys, dialog texts and
// document strings, every bad line named by file and line; and the help pages and icons
// shipped beside the bundles.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"
#include "tests/text/html_check.hpp"

namespace zeq::strings {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using testing_support::readFile;
using testing_support::ScratchDir;
using testing_support::writeFile;
using Kind = MenuItem::Kind;

// The fixture opens with a byte order mark and CRLF line ends, then goes over to bare LF, a blank
// line and an indented comment, so one load meets each of these. Numbered strings stand before the
// first header, and "[strings]" at the end returns to them. In the tool tip, the doubled backslash
// puts a backslash and an n into the bundle text, not a line break.
constexpr const char* kEveryPart =
    "\xEF\xBB\xBF# numbered strings first\r\n"
    "3000\tThe file %1 cannot be opened.\r\n"
    "\n"
    "[menu 128]\n"
    "popup\t&File\n"
    "\titem\t57600\t&New\n"
    "\tpopup\tRecent &Projects\n"
    "\t\trecent-files\n"
    "\tend\n"
    "\tseparator\n"
    "    # indented comment\n"
    "\titem\t57665\tE&xit && close\n"
    "end\n"
    "popup\t&Help\n"
    "end\n"
    "[toolbar 128]\n"
    "button\t57600\t401\tNew project\\nfrom scratch\n"
    "separator\n"
    "button\t57670\t409\t\n"
    "[accelerators 128]\n"
    "key\tCtrl+N\t57600\n"
    "key\tShift+F10\t57670\n"
    "[dialog 155]\n"
    "caption\tStarting\n"
    "control\t1002\tVersion %1\n"
    "control\t1003\t\n"
    "[document 136]\n"
    "filter-extension\t.mas;.doc\n"
    "doc-name\tMaster\tor section\n"
    "[strings]\n"
    "204\tSaved.\n";

TEST(ResourceBundle, ReadsEveryPartOfABundle) {
  ResourceBundle b;
  std::string error;
  // A load returns 0 on success. The check is fatal because the lines below look into what was
  // loaded.
  ASSERT_EQ(b.loadText(kEveryPart, "t.strings", &error), 0) << error;

  // The expected text ends at the full stop, so the carriage return of the CRLF line must not
  // become part of the string.
  EXPECT_EQ(b.strings().format(3000, {"a.spp"}), "The file a.spp cannot be opened.");
  ASSERT_NE(b.strings().text(204), nullptr);  // after "[strings]"
  EXPECT_EQ(*b.strings().text(204), "Saved.");

  const Menu* m = b.menu(128);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->id, 128);
  ASSERT_EQ(m->items.size(), 2u);
  // "&File" yields four items: New, the nested popup, the separator and Exit. The indented comment
  // and the "end" lines yield none.
  const MenuItem& file = m->items[0];
  EXPECT_EQ(file.kind, Kind::popup);
  EXPECT_EQ(file.text, "&File");
  ASSERT_EQ(file.items.size(), 4u);
  EXPECT_EQ(file.items[0].kind, Kind::command);
  EXPECT_EQ(file.items[0].id, 57600);
  EXPECT_EQ(file.items[0].text, "&New");
  ASSERT_EQ(file.items[1].kind, Kind::popup);
  ASSERT_EQ(file.items[1].items.size(), 1u);
  EXPECT_EQ(file.items[1].items[0].kind, Kind::recentFiles);
  // The "recent-files" line carries no id of its own; the loader supplies the first id of the
  // recent-file range.
  EXPECT_EQ(file.items[1].items[0].id, cmd::kFirstRecentFile);
  EXPECT_EQ(file.items[2].kind, Kind::separator);
  EXPECT_EQ(file.items[3].text, "E&xit && close");
  EXPECT_TRUE(m->items[1].items.empty());
  EXPECT_EQ(b.menu(129), nullptr);

  const Toolbar* t = b.toolbar(128);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->buttons.size(), 3u);
  EXPECT_EQ(t->buttons[0].commandId, 57600);
  EXPECT_EQ(t->buttons[0].iconId, 401);
  EXPECT_EQ(t->buttons[0].toolTip, "New project\nfrom scratch");
  EXPECT_EQ(t->buttons[1].commandId, 0);  // a separator
  // The tab after the icon id is present with nothing behind it, which gives an empty tool tip and
  // not an error.
  EXPECT_EQ(t->buttons[2].toolTip, "");

  const AcceleratorTable* a = b.accelerators(128);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->keys.size(), 2u);
  EXPECT_EQ(a->keys[0].key, "Ctrl+N");
  EXPECT_EQ(a->keys[0].commandId, 57600);
  EXPECT_EQ(a->keys[1].key, "Shift+F10");

  const DialogTexts* d = b.dialog(155);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->caption, "Starting");
  EXPECT_EQ(d->controls.at(1002), "Version %1");
  EXPECT_EQ(d->controls.at(1003), "");

  const DocumentStrings* doc = b.documentStrings(136);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->templateId, 136);
  EXPECT_EQ(doc->filterExtension, ".mas;.doc");
  EXPECT_EQ(doc->docName, "Master\tor section");  // the text is the rest of the line
  // The section has no line for the filter name, so the field stays empty and the load still
  // succeeds.
  EXPECT_EQ(doc->filterName, "");
  EXPECT_EQ(b.documentStrings(129), nullptr);

  // Popups nest eight deep.
  std::string deep = "[menu 1]\n";
  // Eight popups opened in a row and closed by eight "end" lines are the deepest menu that loads;
  // the table in the next test has the ninth level refused.
  for (int i = 0; i < 8; ++i) deep += "popup\t&" + std::to_string(i) + "\n";
  for (int i = 0; i < 8; ++i) deep += "end\n";
  EXPECT_EQ(b.loadText(deep, "deep.strings", &error), 0) << error;
}

// Each bad line fails the load with the file's name and the line's number.
TEST(ResourceBundle, ABadLineNamesItsFileAndLine) {
  struct Case {
    // A string_view, because one row holds a NUL byte: its sv literal keeps the full length, where
    // a conversion from a plain literal would stop at the NUL.
    std::string_view text;
    // Counted from 1. For a popup left open this is the line that opened it, not the line where
    // the section or the text ended.
    int line;
    const char* says;  // a piece of the reason
  };
  const Case cases[] = {
      // Numbered strings and the text itself.
      {"1\tone\n1\tagain\n", 2, "twice (first at line 1)"},
      {"1\tone\n2\tbad \xC3\x28 byte\n", 2, "UTF-8"},
      {"1\t\xC0\xAF overlong\n", 1, "UTF-8"},
      {"1\t\xED\xA0\x80 surrogate\n", 1, "UTF-8"},
      {"1\t\xF4\x90\x80\x80 above U+10FFFF\n", 1, "UTF-8"},
      {"1\tcut \xE2\x82\n", 1, "UTF-8"},
      {"1\tbell \x07 inside\n", 1, "control character"},
      {"1\tnul \0 inside\n"sv, 1, "control character"},
      // Section headers.
      {"1\tone\n[menu]\n", 2, "id from 1 to 65535"},
      {"[menu 0]\n", 1, "id from 1 to 65535"},
      {"[menu 65536]\n", 1, "id from 1 to 65535"},
      {"[menu +5]\n", 1, "id from 1 to 65535"},
      {"[menu 12 ]\n", 1, "id from 1 to 65535"},
      {"[window 3]\n", 1, "unknown section"},
      {"[strings 3]\n", 1, "takes no id"},
      {"[menu 128\n", 1, "section header"},
      {"[toolbar 5]\n\n[toolbar 5]\n", 3, "toolbar 5 is given twice (first at line 1)"},
      // Menus.
      {"[menu 128]\nitem\t1\tTop\n", 2, "popups only"},
      {"[menu 128]\nseparator\n", 2, "popups only"},
      {"[menu 128]\npopup\tA\nend\nend\n", 4, "without a popup"},
      {"[menu 128]\npopup\t&File\n\titem\t1\tX\n", 2, "not closed"},
      {"[menu 128]\npopup\t&File\n[toolbar 1]\n", 2, "not closed"},
      {"[menu 128]\npopup\tA\npopup\tB\nend\n", 2, "not closed"},
      {"[menu 128]\npopup\tA\nitem\tx\tText\n", 3, "command id"},
      {"[menu 128]\npopup\t1\npopup\t2\npopup\t3\npopup\t4\npopup\t5\npopup\t6\npopup\t7\npopup\t8\npopup\t9\n", 10,
       "8 deep at most"},
      {"[menu 128]\npopup\tA\nitem\t70000\tText\n", 3, "command id"},
      {"[menu 128]\npopup\tA\nitem\t0\tText\n", 3, "command id"},
      {"[menu 128]\npopup\tA\nitem\t5\n", 3, "needs a text"},
      {"[menu 128]\npopup\t\n", 2, "needs a text"},
      {"[menu 128]\npopup\tA\nitem\t5\t&Save &As\n", 3, "one mnemonic"},
      {"[menu 128]\npopup\tA\nitem\t5\tSave\\tCtrl+S\n", 3, "no tab"},
      {"[menu 128]\npopup\tA\nitem\t5\tSave\tCtrl+S\n", 3, "no tab"},
      {"[menu 128]\npopup\tA\nitem\t5\tSave &\n", 3, "before the mnemonic"},
      {"[menu 128]\npopup\tA\nseparator\tx\n", 3, "nothing after"},
      {"[menu 128]\npopup\tA\nrecent-files\t57616\n", 3, "nothing after"},
      {"[menu 128]\npopup\tA\nend\tA\n", 3, "nothing after"},
      {"[menu 128]\npopup\tA\ncommand\t5\tX\n", 3, "unknown line \"command\" in menu 128"},
      // Toolbars.
      {"[toolbar 128]\nbutton\t5\tNew\n", 2, "icon id"},
      {"[toolbar 128]\nbutton\t5\t0\tNew\n", 2, "icon id"},
      {"[toolbar 128]\nbuton\t5\t6\tNew\n", 2, "unknown line \"buton\" in toolbar 128"},
      // Accelerators.
      {"[accelerators 128]\nkey\tctrl+n\t5\n", 2, "not a key"},
      {"[accelerators 128]\nkey\tShift+Ctrl+N\t5\n", 2, "not a key"},
      {"[accelerators 128]\nkey\tN\t5\n", 2, "not a key"},
      {"[accelerators 128]\nkey\tShift+A\t5\n", 2, "not a key"},
      {"[accelerators 128]\nkey\tF25\t5\n", 2, "not a key"},
      {"[accelerators 128]\nkey\tCtrl+\t5\n", 2, "not a key"},
      {"[accelerators 128]\nkey\tF1\t0\n", 2, "command id"},
      {"[accelerators 128]\nkey\tF1\n", 2, "command id"},
      {"[accelerators 128]\nkey\tCtrl+N\t5\nkey\tF1\t6\nkey\tCtrl+N\t7\n", 4, "key Ctrl+N is given twice"},
      {"[accelerators 128]\nCtrl+N\t5\n", 2, "unknown line"},
      // Dialogs.
      {"[dialog 100]\ncaption\tA\ncaption\tB\n", 3, "caption is given twice"},
      {"[dialog 100]\ncontrol\t7\tA\ncontrol\t7\tB\n", 3, "control 7 is given twice"},
      {"[dialog 100]\ncontrol\tx\tA\n", 2, "control id"},
      {"[dialog 100]\ntitle\tA\n", 2, "unknown line"},
      // Document strings.
      {"[document 129]\nfilter-extension\tspp\n", 2, "filter-extension"},
      {"[document 129]\nfilter-extension\t.mas;\n", 2, "filter-extension"},
      {"[document 129]\nfilter-extension\t.m s\n", 2, "filter-extension"},
      {"[document 129]\nfilter-extension\t*.spp\n", 2, "filter-extension"},
      {"[document 129]\ndoc-name\tA\ndoc-name\tB\n", 3, "\"doc-name\" is given twice"},
      {"[document 129]\nfilter\tA\n", 2, "unknown line \"filter\" in document 129"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // A new bundle for each row, so that nothing read for one row can count as a duplicate in the
    // next.
    ResourceBundle b;
    std::string error;
    EXPECT_EQ(b.loadText(c.text, "ZEQResX.strings", &error), -54);
    EXPECT_EQ(error.rfind("ZEQResX.strings:" + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// A load takes effect as a whole or not at all. The second text has a good numbered string and a
// good menu header before its bad line, so a loader that stored entries as it read them would be
// caught here.
TEST(ResourceBundle, AFailedLoadKeepsWhatWasLoadedBefore) {
  ScratchDir dir("zeq-bundle");
  const std::string path = dir / "ZEQResE.strings";
  writeFile(path, "1\tone\n[menu 128]\npopup\t&File\nitem\t5\t&Save\nend\n");
  ResourceBundle b;
  ASSERT_EQ(b.load(path), 0);
  writeFile(path, "2\ttwo\n[menu 129]\npopup\t&Edit\n");
  std::string error;
  EXPECT_EQ(b.load(path, &error), -54);
  EXPECT_EQ(error, path + ":3: popup not closed by \"end\" in menu 129");
  EXPECT_NE(b.strings().text(1), nullptr);
  // String 2 was well formed, yet it must not show up, since the load it belonged to failed.
  EXPECT_EQ(b.strings().text(2), nullptr);
  ASSERT_NE(b.menu(128), nullptr);
  EXPECT_EQ(b.menu(128)->items.at(0).items.at(0).text, "&Save");
  EXPECT_EQ(b.menu(129), nullptr);

  // The numbered strings alone refuse the file as well, so a bad menu cannot pass unseen.
  StringBundle s;
  EXPECT_EQ(s.load(path, &error), -54);
  EXPECT_EQ(error.rfind(path + ":3:", 0), 0u) << error;

  // A file that cannot be read gives -40, apart from the -54 for a bad line, and it too leaves the
  // loaded strings in place.
  EXPECT_EQ(b.load(dir / "missing.strings", &error), -40);
  EXPECT_NE(error.find("missing.strings"), std::string::npos) << error;
  EXPECT_NE(b.strings().text(1), nullptr);
}

// Modifiers come in the order Ctrl, Alt, Shift, each at most once, and letters are capitals. If
// Shift+Ctrl+N passed beside Ctrl+Shift+N, one key would have two spellings.
TEST(ResourceBundle, AcceleratorKeysAreWrittenOneWay) {
  for (const char* good : {"Ctrl+N", "F1", "F24", "Shift+F10", "Ctrl+Shift+S", "Ctrl+Alt+Shift+Delete", "Alt+4",
                           "PageUp", "Ctrl+PageDown", "Escape", "Shift+Tab"})
    EXPECT_TRUE(isAcceleratorKey(good)) << good;
  // A letter needs more than Shift: "N" and "Shift+N" are refused while "Ctrl+N" is accepted.
  // Function keys run from F1 to F24 without a leading zero, so F0, F01 and F25 fail.
  for (const char* bad : {"", "N", "n", "Ctrl+n", "Shift+N", "Shift+Ctrl+N", "Ctrl+Ctrl+N", "F0", "F25", "F01", "Ctrl+",
                          "Ctrl+NN", "Ctrl+PgUp", "ctrl+N", "Ctrl-N", "Ctrl+N ", "Alt+Shift+Ctrl+X", "F"})
    EXPECT_FALSE(isAcceleratorKey(bad)) << bad;
}

// The result is a whole code point in upper case, with 0 for a text that has no mnemonic.
TEST(ResourceBundle, MnemonicsAreTheLetterAfterTheAmpersand) {
  EXPECT_EQ(mnemonicOf("&File"), U'F');
  EXPECT_EQ(mnemonicOf("Save &as"), U'A');
  // The doubled ampersand stands for a literal one and is passed over as a pair, so D is not
  // taken; the single ampersand further on gives x, returned as X.
  EXPECT_EQ(mnemonicOf("R&&D &x"), U'X');
  EXPECT_EQ(mnemonicOf("No mnemonic"), 0u);
  EXPECT_EQ(mnemonicOf("&&"), 0u);
  EXPECT_EQ(mnemonicOf("Trailing &"), 0u);
  EXPECT_EQ(mnemonicOf("À &propos"), U'P');
  // É takes two bytes in UTF-8, so returning the byte after the ampersand would be wrong; the
  // character has to be decoded.
  EXPECT_EQ(mnemonicOf("&Étape"), U'\u00C9');
}

// ---- The help pages ----

const fs::path kData = ZEQ_SOURCE_DATA_DIR;

// The topics file: topic id -> (page, anchor).
std::map<int, std::pair<std::string, std::string>> readTopics(const fs::path& folder) {
  std::map<int, std::pair<std::string, std::string>> topics;
  const std::string text = readFile(folder / "topics");
  // Not fatal: an empty file is reported and the function still returns, with an empty map.
  EXPECT_FALSE(text.empty()) << folder;
  // The page part allows no slash, so each topic names a file directly in its own folder. The
  // anchor must be there and may not be empty.
  static const std::regex line(R"(^(\d+)\t([a-z0-9-]+\.html)#([A-Za-z0-9_-]+)$)");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its newline. For "a\nb" the second search finds none, end becomes 3
    // and start 4, which ends the loop.
    if (end == std::string::npos) end = text.size();
    const std::string l = text.substr(start, end - start);
    start = end + 1;
    if (l.empty() || l[0] == '#') continue;
    std::smatch m;
    // A malformed line fails the test but is skipped, so the remaining lines are still checked in
    // the same run.
    if (!std::regex_match(l, m, line)) {
      ADD_FAILURE() << folder << ": not a topic line: " << l;
      continue;
    }
    // emplace leaves an existing entry alone and returns false in second, so a topic id listed
    // twice fails here and its first target stays.
    EXPECT_TRUE(topics.emplace(std::stoi(m[1]), std::make_pair(m[2].str(), m[3].str())).second) << l;
  }
  return topics;
}

std::set<std::string> idsOf(const std::string& html) {
  std::set<std::string> ids;
  // The whitespace before id keeps attributes such as data-id from matching. The raw string has
  // its own delimiter because the pattern itself contains a parenthesis followed by a quote, which
  // would end a plain one.
  static const std::regex id(R"re(\sid="([^"]+)")re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), id); it != std::sregex_iterator(); ++it)
    ids.insert((*it)[1]);
  return ids;
}

// Takes the name of each direct entry, not just of pages, so comparing two folders covers the
// topics file and whatever else lies there. Callers that want pages filter by extension.
std::set<std::string> pagesOf(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(HelpPages, EveryTopicLeadsToAnAnchorAndEveryLinkResolves) {
  const fs::path english = kData / "Help" / "ZEQTarn";
  const fs::path french = kData / "Help" / "PLWTarn";
  // The same pages in both languages, so that no window has help in only one of them.
  EXPECT_EQ(pagesOf(english), pagesOf(french));
  const auto englishTopics = readTopics(english);
  // Whole maps are compared: ids, pages and anchors. Because they must agree, the loop at the end
  // of this test can check the English topics against the French folder too.
  EXPECT_EQ(englishTopics, readTopics(french));
  EXPECT_TRUE(englishTopics.count(101)) << "the main window and the start-up window";

  for (const auto& [folder, language] : {std::pair{english, "en"}, std::pair{french, "fr"}}) {
    SCOPED_TRACE(folder.string());
    ASSERT_TRUE(fs::exists(folder / "index.html"));
    // The anchors of all pages are gathered before a link is checked, since a link may lead to a
    // page that comes later in the order.
    std::map<std::string, std::set<std::string>> anchors;
    std::map<std::string, std::string> pages;
    for (const std::string& name : pagesOf(folder)) {
      if (fs::path(name).extension() != ".html") continue;
      pages[name] = readFile(folder / name);
      anchors[name] = idsOf(pages[name]);
    }
    for (const auto& [name, html] : pages) {
      SCOPED_TRACE(name);
      EXPECT_EQ(test_support::checkHtmlBalance(html), "");
      EXPECT_NE(html.find(std::string("<html lang=\"") + language + "\">"), std::string::npos);
      EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
      EXPECT_NE(html.find("<title>"), std::string::npos);
      // Links stay inside the folder and land on a page and an anchor that are there.
      static const std::regex link(R"re((?:href|src)="([^"]*)")re");
      for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[1];
        const std::size_t hash = target.find('#');
        // For "a.html#b" the file is "a.html" and the anchor "b". For "#b" the file is empty and
        // the link is looked up in the page that holds it.
        const std::string file = hash == std::string::npos ? target : target.substr(0, hash);
        EXPECT_EQ(file.find('/'), std::string::npos) << target;
        // Refusing a colon rules out targets with a scheme, such as https: or mailto:, which have
        // no file in the folder.
        EXPECT_EQ(file.find(':'), std::string::npos) << target;
        const std::string page = file.empty() ? name : file;
        EXPECT_TRUE(fs::exists(folder / page)) << target;
        if (hash != std::string::npos) {
          // Indexing gives an empty set for a target that was not read as a page, so the check
          // fails instead of throwing. A bare "#" fails as well, because idsOf collects no empty
          // ids.
          EXPECT_TRUE(anchors[page].count(target.substr(hash + 1))) << target;
        }
      }
    }
    for (const auto& [topic, where] : englishTopics) {
      // Fatal, so the anchor is looked up only when the page has an entry.
      ASSERT_TRUE(anchors.count(where.first)) << topic << " " << where.first;
      EXPECT_TRUE(anchors[where.first].count(where.second)) << topic << " " << where.second;
    }
  }
}

// ---- The icons ----

std::uint32_t bigEndian32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  // The cast matters where char is signed: a byte from 0x80 up would be sign-extended and set all
  // the higher bits. The bytes 00 00 00 10 give 16. The caller must make sure that four bytes
  // exist at the offset.
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(Icons, EveryIconIdHasASixteenPixelPicture) {
  // The program, the project list's and the division tree's pictures and overlays.
  std::set<int> wanted = {148, 167, 158, 159, 162, 168, 166, 160, 161, 171, 186, 204, 205, 263,
                          331, 264, 265, 328, 336, 337, 269, 309, 308, 310, 312, 314, 173, 172};
  // And every toolbar button of both bundles.
  for (int language : {0, 1}) {
    ResourceBundle b;
    ASSERT_EQ(b.load(bundlePath(ZEQ_SOURCE_DATA_DIR, language)), 0);
    // Separators have command id 0 and no picture, so they are left out; the set merges icons that
    // both bundles or several buttons share.
    for (const auto& [id, bar] : b.toolbars())
      for (const ToolButton& button : bar.buttons)
        if (button.commandId != 0) wanted.insert(button.iconId);
  }
  const fs::path icons = kData.parent_path() / "icons";
  for (int id : wanted) {
    SCOPED_TRACE(id);
    const std::string png = readFile(icons / (std::to_string(id) + ".png"));
    // The smallest frame of a PNG: 8 bytes of signature, 25 for the IHDR chunk (length 4, type 4,
    // data 13, checksum 4) and 12 for the empty IEND chunk. It is fatal because the fixed offsets
    // below rely on these 45 bytes.
    ASSERT_GE(png.size(), 8u + 25u + 12u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The chunk type follows the signature and the 4-byte length, at 8 + 4 = 12; width and height
    // come right after it, at 16 and 20.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian32(png, 16), 16u);  // width
    EXPECT_EQ(bigEndian32(png, 20), 16u);  // height
    // IEND ends with its type and a 4-byte checksum, so the type starts 8 bytes from the end. A
    // file cut short, or with bytes after the picture, fails here.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
  }
}

}  // namespace
}  // namespace zeq::strings
