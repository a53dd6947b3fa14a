// Numbered strings read from a bundle file, and their placeholders.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"

namespace zeq::strings {
namespace {

// Gives each test a temporary file of its own, which tests fill with write() and hand to
// StringBundle::load() by its path. The file exists from construction on and is empty until the
// first write().
class BundleFile : public ::testing::Test {
 protected:
  BundleFile() {
    char name[] = "/tmp/zeq-bundle.XXXXXX";
    // mkstemp replaces the X's inside the array, so name has to be writable and path may be copied
    // from it only after this call. The descriptor is closed at once because write() opens the
    // file again by name.
    int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path = name;
  }
  ~BundleFile() override { std::remove(path.c_str()); }
  // Opening for output truncates, so a second write() replaces the earlier content. The stream is
  // a temporary that closes at the end of the statement, so a load() that follows sees all the
  // bytes.
  void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string path;
};

TEST_F(BundleFile, ReadsNumberedLinesWithEscapesAndSkipsComments) {
  // The doubled backslashes reach the file as single ones, so the loader sees backslash-n, two
  // backslashes and backslash-t and has to turn them into a newline, one backslash and a tab. The
  // lines mix CRLF and LF endings, and no carriage return may stay in a text.
  write("# comment\r\n\r\n165\tFile %1 not found.\r\n166\tLine one\\nline two\\\\ and a \\ttab\n7\t\n");
  StringBundle b;
  ASSERT_EQ(b.load(path), 0);
  ASSERT_NE(b.text(165), nullptr);
  EXPECT_EQ(*b.text(165), "File %1 not found.");
  EXPECT_EQ(*b.text(166), "Line one\nline two\\ and a \ttab");
  // An id with nothing after its tab is present with an empty text, which differs from an id that
  // is absent and gives null.
  EXPECT_EQ(*b.text(7), "");
  EXPECT_EQ(b.text(8), nullptr);
}

TEST_F(BundleFile, AMalformedLineFailsTheLoadAndKeepsTheEarlierTexts) {
  write("1\tone\n");
  StringBundle b;
  ASSERT_EQ(b.load(path), 0);
  // Each line breaks the form "digits, tab, text" in one way: a letter before the number, a blank
  // in place of the tab, no number, a minus sign, a letter after the number.
  for (const char* bad : {"x1\ttext\n", "12 text\n", "\ttext\n", "-3\ttext\n", "12x\ttext\n"}) {
    SCOPED_TRACE(bad);
    write(std::string("2\ttwo\n") + bad);
    std::string error;
    EXPECT_EQ(b.load(path, &error), -54);
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    ASSERT_NE(b.text(1), nullptr);
    EXPECT_EQ(b.text(2), nullptr);
  }
  // A file that cannot be found has a code of its own, distinct from the -54 of a malformed line.
  EXPECT_EQ(b.load(path + ".missing"), -40);
}

TEST(Substitute, ReplacesPlaceholdersInOnePass) {
  struct Case {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
  };
  // The third case puts "%2%%" in for %1 and expects it back untouched, which fails if inserted
  // text is scanned again. In the fourth, "%%" becomes "%" and %3 has no argument, so it becomes
  // nothing and leaves two blanks in a row. A percent sign followed by neither a digit nor another
  // percent sign stays as it is.
  const Case cases[] = {
      {"File %1 in %2.", {"a.mas", "/x"}, "File a.mas in /x."},
      {"%2 before %1", {"one", "two"}, "two before one"},
      {"An argument %1 is never a pattern", {"%2%%"}, "An argument %2%% is never a pattern"},
      {"100%% done, %3 missing", {"a"}, "100% done,  missing"},
      {"trailing %", {}, "trailing %"},
      {"%x stays", {}, "%x stays"},
  };
  for (const Case& c : cases) EXPECT_EQ(substitute(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(StringBundle, UnknownIdsNameTheIdAndTheArguments) {
  StringBundle b;
  // Nothing was loaded, so format() has no pattern for 165 and falls back to the word "string",
  // the id and the arguments, separated by blanks.
  EXPECT_EQ(b.format(165, {"a.mas"}), "string 165 a.mas");
  // The language number picks the file, 0 for ZEQResE and 1 for ZEQResF, and a slash is added only
  // if the folder does not already end in one.
  EXPECT_EQ(bundlePath("/opt/p", 1), "/opt/p/ZEQResF.strings");
  EXPECT_EQ(bundlePath("/opt/p/", 0), "/opt/p/ZEQResE.strings");
}

TEST(StringBundle, TheShippedBundlesLoadAndHoldTheSameIds) {
  StringBundle en, fr;
  ASSERT_EQ(en.load(bundlePath(ZEQ_SOURCE_DATA_DIR, 0)), 0);
  ASSERT_EQ(fr.load(bundlePath(ZEQ_SOURCE_DATA_DIR, 1)), 0);
  // Only presence is compared here, not the texts. The range goes past 65535, so it covers every
  // id that fits in 16 bits.
  for (int id = 0; id < 70000; ++id) EXPECT_EQ(en.text(id) != nullptr, fr.text(id) != nullptr) << id;
  // Two bundles without any texts would also agree on every id, so one known id must be there.
  EXPECT_NE(en.text(160), nullptr);
}

// ---- The two shipped bundles against each other ----

// The placeholders of a text: the digits of its %1..%9, "%%" left out.
std::set<char> placeholders(const std::string& text) {
  // Being a set, it ignores order and repetition, so a translation may move %2 before %1 or use
  // one of them twice.
  std::set<char> out;
  // The bound leaves room for the character after the percent sign, so a lone one at the end is
  // ignored. It is written as i + 1 < size because size() - 1 would wrap around for an empty text.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] >= '1' && text[i + 1] <= '9') out.insert(text[i + 1]);
    // Steps over the character after the percent sign as well. In "%%1" the second percent sign is
    // thus consumed with the first, and the 1 counts as plain text.
    ++i;
  }
  return out;
}

// Every text of a bundle under a key that names where it is: the ids of its part, and for
// a menu the position and id of each item, so that two bundles with the same keys have
// the same menus item for item.
std::map<std::string, std::string> everyText(const ResourceBundle& b) {
  std::map<std::string, std::string> out;
  for (int id = 0; id < 70000; ++id)
    if (const std::string* t = b.strings().text(id)) out["string " + std::to_string(id)] = *t;
  // A local struct rather than a lambda, because items() has to call itself for nested menus. It
  // holds a reference to out, so all the menus write into the same map.
  struct Walk {
    std::map<std::string, std::string>& out;
    void items(const std::string& where, const std::vector<MenuItem>& list) {
      for (std::size_t i = 0; i < list.size(); ++i) {
        const MenuItem& item = list[i];
        const std::string key = where + "/" + std::to_string(i) + " kind " +
                                std::to_string(static_cast<int>(item.kind)) + " id " + std::to_string(item.id);
        out[key] = item.text;
        // The item's own key becomes the prefix for its children, so a difference in a popup's
        // position, kind or id also shows in the keys of everything below it.
        items(key, item.items);
      }
    }
  } walk{out};
  for (const auto& [id, menu] : b.menus()) walk.items("menu " + std::to_string(id), menu.items);
  for (const auto& [id, bar] : b.toolbars())
    for (std::size_t i = 0; i < bar.buttons.size(); ++i)
      out["toolbar " + std::to_string(id) + "/" + std::to_string(i) + " command " +
          std::to_string(bar.buttons[i].commandId) + " icon " + std::to_string(bar.buttons[i].iconId)] =
          bar.buttons[i].toolTip;
  // An accelerator has no text to translate, so table, command and key all go into the map key
  // with an empty value. A shortcut that differs between the languages is then reported as missing
  // on both sides.
  for (const auto& [id, table] : b.acceleratorTables())
    for (const Accelerator& a : table.keys)
      out["accelerators " + std::to_string(id) + " command " + std::to_string(a.commandId) + " key " + a.key] = "";
  for (const auto& [id, d] : b.dialogs()) {
    out["dialog " + std::to_string(id) + " caption"] = d.caption;
    for (const auto& [control, text] : d.controls)
      out["dialog " + std::to_string(id) + " control " + std::to_string(control)] = text;
  }
  for (const auto& [id, d] : b.documents()) {
    const std::string key = "document " + std::to_string(id) + " ";
    const std::pair<const char*, const std::string*> fields[] = {{"window-title", &d.windowTitle},
                                                                 {"doc-name", &d.docName},
                                                                 {"file-new-name", &d.fileNewName},
                                                                 {"filter-name", &d.filterName},
                                                                 {"file-type-name", &d.fileTypeName}};
    // Empty fields get no entry, so a field filled in for one language and left empty in the other
    // shows up as a missing key.
    for (const auto& [name, text] : fields)
      if (!text->empty()) out[key + name] = *text;
    // Extensions and file type ids are not translated: they are part of the key.
    out[key + "extension " + d.filterExtension + " type " + d.fileTypeId] = "";
  }
  return out;
}

TEST(ShippedBundles, HoldTheSameIdsAndPlaceholdersInEveryPart) {
  ResourceBundle en, fr;
  std::string error;
  ASSERT_EQ(en.load(bundlePath(ZEQ_SOURCE_DATA_DIR, 0), &error), 0) << error;
  ASSERT_EQ(fr.load(bundlePath(ZEQ_SOURCE_DATA_DIR, 1), &error), 0) << error;
  const auto english = everyText(en);
  const auto french = everyText(fr);
  for (const auto& [key, text] : english) {
    auto it = french.find(key);
    if (it == french.end()) {
      ADD_FAILURE() << "only in English: " << key << " \"" << text << "\"";
      // The iterator is at the end here, so it must not reach the comparison below. Going on
      // instead of stopping lists all differences in one run.
      continue;
    }
    EXPECT_EQ(placeholders(text), placeholders(it->second)) << key << ": \"" << text << "\" / \"" << it->second << "\"";
  }
  // The loop above walks the English keys only, so keys that exist just in French need this second
  // pass. Placeholders of shared keys were already compared.
  for (const auto& [key, text] : french)
    if (!english.count(key)) ADD_FAILURE() << "only in French: " << key << " \"" << text << "\"";
}

// The keyboard reaches every menu item through a mnemonic of its own, and every command of
// the toolbar and the keys can also be found in the menu.
void checkMnemonics(const std::string& where, const std::vector<MenuItem>& items) {
  // The map is new for each call, so mnemonics must be unique within one menu level only. A
  // popup's items are checked by the recursive call with a map of their own.
  std::map<char32_t, std::string> taken;
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::separator || item.kind == MenuItem::Kind::recentFiles) continue;
    const char32_t m = mnemonicOf(item.text);
    EXPECT_NE(m, 0u) << where << ": \"" << item.text << "\" has no mnemonic";
    const auto [it, added] = taken.emplace(m, item.text);
    // Items without a mnemonic all give 0, so the second such item also fails to be added. The
    // test for 0 keeps it from being reported as a clash on top of the missing mnemonic.
    EXPECT_TRUE(added || m == 0) << where << ": \"" << item.text << "\" and \"" << it->second << "\" share a mnemonic";
    if (item.kind == MenuItem::Kind::popup) checkMnemonics(where + " > " + item.text, item.items);
  }
}

// Adds to what the caller passes in and resets nothing, so a caller that reuses the counter must
// set it to 0 first. A command listed twice appears once in the set, while each recent-files place
// is counted.
void collectCommands(const std::vector<MenuItem>& items, std::set<int>& commands, int& recentPlaces) {
  for (const MenuItem& item : items) {
    if (item.kind == MenuItem::Kind::command) commands.insert(item.id);
    if (item.kind == MenuItem::Kind::recentFiles) ++recentPlaces;
    collectCommands(item.items, commands, recentPlaces);
  }
}

// The project list's context menu holds the commands the view retitles or deletes, each
// reachable by a mnemonic of its own also with the retitled texts, and the list's status
// strings carry the count they are given.
TEST(ShippedBundles, TheProjectListHasItsContextMenuAndStatusTexts) {
  const std::map<int, std::set<char>> shown = {{153, {'1'}}, {154, {'1'}}, {177, {}},   {213, {}},
                                               {32788, {}},  {32789, {}},  {32790, {}}, {32793, {}}};
  for (int language : {0, 1}) {
    SCOPED_TRACE(language == 1 ? "French" : "English");
    ResourceBundle b;
    ASSERT_EQ(b.load(bundlePath(ZEQ_SOURCE_DATA_DIR, language)), 0);
    for (const auto& [id, wanted] : shown) {
      const std::string* text = b.strings().text(id);
      ASSERT_NE(text, nullptr) << "string " << id;
      EXPECT_EQ(placeholders(*text), wanted) << "string " << id;
    }
    const Menu* menu = b.menu(140);
    ASSERT_NE(menu, nullptr);
    // The context menu is wrapped in a single top-level item, whose children are the entries the
    // user sees. The loop below relies on this when it takes front().
    ASSERT_EQ(menu->items.size(), 1u);
    std::set<int> commands;
    int recentPlaces = 0;
    collectCommands(menu->items, commands, recentPlaces);
    for (int id : {32812, 32821, 32823}) EXPECT_TRUE(commands.count(id)) << "command " << id;
    EXPECT_EQ(recentPlaces, 0);
    // Every text a tailoring can give, side by side.
    for (const auto& [edit, other, retire] :
         {std::tuple{0, 0, 0}, std::tuple{32788, 32789, 32793}, std::tuple{32788, 32790, 0}}) {
      // Works on a copy, so each combination starts from the shipped texts. A 0 keeps the shipped
      // text: {32788, 32790, 0} retitles 32812 and 32821 and leaves 32823 alone. The replacement
      // strings can be dereferenced because the loop over shown has already asserted that they
      // exist.
      std::vector<MenuItem> items = menu->items.front().items;
      for (MenuItem& item : items) {
        if (item.id == 32812 && edit) item.text = *b.strings().text(edit);
        if (item.id == 32821 && other) item.text = *b.strings().text(other);
        if (item.id == 32823 && retire) item.text = *b.strings().text(retire);
      }
      checkMnemonics("menu 140", items);
    }
  }
}

TEST(ShippedBundles, TheMainWindowHasEveryCommandAndItsTexts) {
  // The application's and the main frame's commands, Exit and the Help commands.
  const std::set<int> appCommands = {32771, 32772, 32779, 32791, 32794, 32810, 32813, 32818, 32819, 32826, 32827,
                                     32828, 32843, 32844, 32849, 57600, 57601, 57606, 57664, 57665, 57667, 57670};
  // What nothing builds stays out of the menus: a new section document, compare, merge,
  // archive and e-mail, and the open of a section header, which has no file to open.
  const std::set<int> leftOut = {32782, 32783, 32784, 32786, 32792, 32829};
  // Strings the window side shows, with the placeholders it fills in.
  // clang-format off
  const std::map<int, std::set<char>> shown = {
      {ids::kCommitStarted, {}},        {ids::kCommitDone, {}},           {ids::kIdleMessage, {}},
      {ids::kAddFilesTitle, {}},        {ids::kCapsLockIndicator, {}},    {ids::kNumLockIndicator, {}},
      {ids::kScrollLockIndicator, {}},  {ids::kPane1Width, {}},           {ids::kPane2Width, {}},
      {ids::kOpenTitle, {}},            {ids::kUnknownFileType, {'1'}},   {ids::kBundleMissing, {'1'}},
      {ids::kRefusedCommandLine, {'1'}}, {ids::kNoInstaller, {}},         {ids::kHelpFileMissing, {'1'}},
      {ids::kNoDesktopOpener, {}},      {ids::kSaveAsTitle, {}},          {ids::kNotInThisBuild, {'1'}}};
  // clang-format on
  // The templates' extensions, which the file dialogs and the choice of template use.
  const std::map<int, std::string> extensions = {{129, ".spp"}, {132, ".prj"}, {130, ".mas"}, {131, ".mas"},
                                                 {133, ".txt"}, {134, ""},     {135, ".*"},   {136, ".mas;.doc"}};
  for (int language : {0, 1}) {
    SCOPED_TRACE(language == 1 ? "French" : "English");
    ResourceBundle b;
    ASSERT_EQ(b.load(bundlePath(ZEQ_SOURCE_DATA_DIR, language)), 0);

    const Menu* menu = b.menu(ids::kMainMenu);
    ASSERT_NE(menu, nullptr);
    std::set<int> inMenu;
    int recentPlaces = 0;
    collectCommands(menu->items, inMenu, recentPlaces);
    for (int id : appCommands) EXPECT_TRUE(inMenu.count(id)) << "command " << id << " is not in the menu";
    EXPECT_EQ(recentPlaces, 1);
    checkMnemonics("menu", menu->items);
    // The project window's menus stand in the main menu's place: they hold its commands too.
    const Menu* projectMenu = b.menu(ids::kProjectFrameMenu);
    ASSERT_NE(projectMenu, nullptr);
    std::set<int> inProjectMenu;
    // collectCommands only adds to the counter, so without this reset the one place in each menu
    // would sum to 2 and fail the check below.
    recentPlaces = 0;
    collectCommands(projectMenu->items, inProjectMenu, recentPlaces);
    for (int id : appCommands)
      EXPECT_TRUE(inProjectMenu.count(id)) << "command " << id << " is not in the project menu";
    for (int id : leftOut) {
      EXPECT_FALSE(inMenu.count(id)) << "command " << id << " is in the menu";
      EXPECT_FALSE(inProjectMenu.count(id)) << "command " << id << " is in the project menu";
    }
    EXPECT_EQ(recentPlaces, 1);
    checkMnemonics("project menu", projectMenu->items);
    // From here on inMenu holds the commands of both menus, so a toolbar button or key passes if
    // either menu has its command. The merge must come after the checks above, which look at each
    // menu separately.
    inMenu.insert(inProjectMenu.begin(), inProjectMenu.end());

    const Toolbar* bar = b.toolbar(ids::kMainToolbar);
    ASSERT_NE(bar, nullptr);
    int buttons = 0;
    for (const ToolButton& button : bar->buttons) {
      // Entries with command 0 are neither checked nor counted. The count then makes sure that the
      // bar holds at least one real button, as the loop would otherwise pass without checking
      // anything.
      if (button.commandId == 0) continue;
      ++buttons;
      EXPECT_TRUE(inMenu.count(button.commandId)) << "toolbar command " << button.commandId;
      EXPECT_FALSE(button.toolTip.empty()) << "toolbar command " << button.commandId;
    }
    EXPECT_GT(buttons, 0);
    const AcceleratorTable* keys = b.accelerators(ids::kMainAccelerators);
    ASSERT_NE(keys, nullptr);
    for (const Accelerator& a : keys->keys) EXPECT_TRUE(inMenu.count(a.commandId)) << a.key;

    for (const auto& [id, wanted] : shown) {
      const std::string* text = b.strings().text(id);
      ASSERT_NE(text, nullptr) << id;
      EXPECT_FALSE(text->empty()) << id;
      EXPECT_EQ(placeholders(*text), wanted) << id << " \"" << *text << "\"";
    }
    EXPECT_NE(b.strings().text(ids::kNoDesktopOpener)->find("xdg-open"), std::string::npos);

    for (int id : {ids::kAboutDialog, ids::kSplashDialog}) {
      const DialogTexts* d = b.dialog(id);
      ASSERT_NE(d, nullptr) << id;
      EXPECT_FALSE(d->caption.empty()) << id;
      for (int control :
           {ids::kProgramNameControl, ids::kDescriptionControl, ids::kVersionControl, ids::kCopyrightControl}) {
        // Has to stop the test on a missing control, because at() in the next line and after the
        // loop would throw.
        ASSERT_TRUE(d->controls.count(control)) << id << " " << control;
        EXPECT_FALSE(d->controls.at(control).empty()) << id << " " << control;
      }
      EXPECT_EQ(placeholders(d->controls.at(ids::kVersionControl)), std::set<char>{'1'}) << id;
    }
    EXPECT_EQ(b.dialog(ids::kSplashDialog)->controls.at(ids::kProgramNameControl),
              language == 1 ? "PLW-Edit Varnelle" : "ZEQ-Edit Varnel");

    for (const auto& [id, extension] : extensions) {
      const DocumentStrings* d = b.documentStrings(id);
      ASSERT_NE(d, nullptr) << id;
      // The extension must match exactly and is the same in both languages. Only 134 has an empty
      // one, so it alone must also have an empty filter name.
      EXPECT_EQ(d->filterExtension, extension) << id;
      EXPECT_FALSE(d->docName.empty()) << id;
      // A template with files has a line in the file dialogs' type list.
      EXPECT_EQ(d->filterName.empty(), extension.empty()) << id;
    }
  }
}

}  // namespace
}  // namespace zeq::strings
