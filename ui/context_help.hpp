#pragma once
// The help of every window: the pages of one folder per language under the program's
// "Help/" folder, opened at a topic's anchor with the desktop's opener, or in the
// program's own help window when the desktop has no opener or its opener fails.
//
// The help file path the windows pass names the compiled help of the old program
// ("Help/ZEQTarn.chm"); its folder "Help/ZEQTarn/" holds index.html and a "topics" file
// that maps each topic id to "page#anchor".

#include <functional>
#include <map>
#include <optional>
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

// The program's own window for help pages.
class HelpPageViewer {
 public:
  virtual ~HelpPageViewer() = default;
  // Shows the page (an absolute path of the help folder) at `anchor`, when not empty.
  virtual void showPage(const std::string& path, const std::string& anchor) = 0;
  // What shows the page once the user-interface thread gets to it: callable from any
  // thread, any time; once the viewer is gone it does nothing.
  virtual std::function<void()> showPageLater(const std::string& path, const std::string& anchor) = 0;
};

struct HelpServices {
  shell::Shell* shell = nullptr;                   // null: the current shell
  const strings::StringBundle* strings = nullptr;  // the messages
  messages::MessageBus* bus = nullptr;             // pane 0 of the main frame
  UserNotices* notices = nullptr;                  // the missing opener, without a viewer
  HelpPageViewer* viewer = nullptr;                // null: the desktop's opener only
};

// Shows the topic (command kHelpShowTopic) or the contents of the help: 1 when the page
// was handed on (the desktop's opener started, not waited for; or the viewer), else 0. A
// missing page puts the bundle's message naming it into pane 0. Without an opener the
// viewer shows the page, and so it does when the opener ends in failure (a desktop
// without a browser); with no viewer a missing opener is told with a message naming
// xdg-open. The page reaches the opener as one argument, never through a shell.
int showContextHelp(const void* owner, const std::string& helpFile, int command, int topic,
                    const HelpServices& services);

// Where a link of a page in the program's help window leads: a page of the shown page's
// own folder (a bare file name) with its anchor, or only an anchor of the shown page
// ("#name": `path` empty). Nothing for a link that leaves the help folder or names a
// scheme ("http:", "file:").
struct HelpLink {
  std::string path;
  std::string anchor;
};
std::optional<HelpLink> helpLinkTarget(const std::string& shownPage, const std::string& href);

// A help page as the program's own help window is given it: a named anchor
// (<a name="...">) after each start tag that carries an id, the only anchors that window
// finds, and the quotation marks of <q>, which it does not draw, in the page's language.
std::string pageForHelpWindow(const std::string& html);

// Shows one page (with `anchor`, when not empty) with the desktop's opener, as
// showContextHelp shows its pages; a relative path is taken from the current folder.
int showHelpPage(std::string path, const std::string& anchor, const HelpServices& services);

}  // namespace zeq::ui
