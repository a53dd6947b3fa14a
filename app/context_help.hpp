#pragma once
// The help of every window: the pages of one folder per language under the program's
// "Help/" folder, opened at a topic's anchor with the desktop's opener.
//
// The help file path the windows pass names the compiled help of the old program
// ("Help/ZEQTarn.chm"); its folder "Help/ZEQTarn/" holds index.html and a "topics" file
// that maps each topic id to "page#anchor".

#include <map>
#include <string>

namespace zeq {
struct SystemPreferences;
class UserNotices;
namespace messages {
class MessageBus;
}
namespace shell {
class Shell;
}
namespace strings {
class StringBundle;
}
}  // namespace zeq

namespace zeq::ui {

// The help command that shows the topic of a context id; any other shows the contents.
inline constexpr int kHelpShowTopic = 15;
// The main window's topic, also the start-up window's.
inline constexpr int kMainWindowTopic = 101;

// "Help/ZEQTarn.chm" for English (0), "Help/PLWTarn.chm" for French, below the program
// folder; the bare relative name when the working folder is not known.
std::string helpFilePath(const SystemPreferences& prefs, int language);

// The page folder of a help file path: "P/Help/ZEQTarn.chm" gives "P/Help/ZEQTarn/".
std::string helpFolderOf(const std::string& helpFile);

// The "topics" file of a help folder: id to "page#anchor". Lines that are not
// "ID<TAB>page" are skipped, as are "#" comments.
std::map<int, std::string> readHelpTopics(const std::string& folder);

// "file://" and the absolute path, percent-encoded, with the anchor behind "#".
std::string fileUri(const std::string& path, const std::string& anchor);

struct HelpServices {
  shell::Shell* shell = nullptr;                  // null: the current shell
  const strings::StringBundle* strings = nullptr; // the messages
  messages::MessageBus* bus = nullptr;            // pane 0 of the main frame
  UserNotices* notices = nullptr;                 // the missing opener
};

// Shows the topic (command kHelpShowTopic) or the contents of the help: 1 when the
// desktop's opener was started on the page (it is not waited for), else 0. A missing page puts the bundle's message naming
// it into pane 0; a missing opener is told with a message naming xdg-open. The page
// reaches the opener as one argument, never through a shell.
int showContextHelp(const void* owner, const std::string& helpFile, int command, int topic,
                    const HelpServices& services);

// Shows one page (with `anchor`, when not empty) with the desktop's opener, as
// showContextHelp shows its pages; a relative path is taken from the current folder.
int showHelpPage(std::string path, const std::string& anchor, const HelpServices& services);

}  // namespace zeq::ui
