#pragma once
// Interim forms of rules that belong to the cores of app/ and dialogs/: the least the
// adapters need to start, show the main window and end a run. Each gives way to the core
// of the same purpose once it is built (the command line, the splash timing and its place,
// the window placement, the recent-file list, the title, the status messages, help and
// the user notices); nothing else should come to depend on them.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages/message_bus.hpp"
#include "platform/registry/registry.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {
class WxMessageBoxes;
}

namespace zeq::ui::interim {

// The language switches ("-e", "-f", "/e", "/f", in any case) and one file name; anything
// else is refused.
struct CommandLine {
  int language = -1;      // -1: as the settings say; 0 English; 1 French
  std::string fileName;
  std::string refused;    // the first argument not accepted
};
CommandLine parseCommandLine(const std::vector<std::string>& args);
// What a refused command line prints on standard error.
std::string refusalMessage(const std::string& argument);

// The splash closes once strictly more than 2500 ms passed (32-bit ticks, wrapping).
inline constexpr std::uint32_t kSplashMilliseconds = 2500;
bool splashTimeIsUp(std::uint32_t now, std::uint32_t start);
// Centred on the screen by integer division.
std::pair<int, int> splashOrigin(int screenWidth, int screenHeight, int width, int height);

// The main window's normal rectangle (right and bottom exclusive) and its maximised flag.
struct Placement {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool maximised = false;
};
// Overlays "WindowPos" and "WindowMaximised" of "Settings" on `placement`: the numbers are
// read from the right, each step on its own; what is missing keeps its value.
void readPlacement(const registry::Profile& profile, Placement& placement);
void writePlacement(registry::Profile& profile, const Placement& placement);

// "Recent File List", "File1".."File8", in order, empty entries left out.
std::vector<std::string> readRecentFiles(const registry::Profile& profile);

// The frame's title: the program's name, and the active document's after a dash.
std::string composeTitle(const std::string& programName, const std::string& documentName);

// The data side's bytes as UTF-8 for the screen: code page 437, Windows-1252, UTF-8 as it
// is, and host bytes (paths) as they are when they are valid UTF-8, else byte by byte as
// Windows-1252, so that a stray byte never empties the text.
std::string screenText(const std::string& bytes, messages::TextKind kind);

// The status messages of the bus that the main window shows: message text (pane 0, a
// bundle string or a text) and the texts of panes 1 to 3.
using PaneSetter = std::function<void(int pane, const std::string& bytes, messages::TextKind kind)>;
void installPaneMessages(messages::MessageBus& bus, const strings::ResourceBundle& bundle, PaneSetter setPane);

// The help folder's contents page of the language ("Help/ZEQTarn/index.html", French
// "Help/PLWTarn/index.html") under the program folder.
std::string helpContentsPage(const std::string& programFolder, int language);

// User notices as message boxes: bundle strings formatted with their arguments.
class Notices final : public UserNotices {
 public:
  Notices(const strings::ResourceBundle& bundle, WxMessageBoxes& boxes) : bundle_(bundle), boxes_(boxes) {}
  void information(int stringId, const std::vector<std::string>& args) override;
  void notice(int stringId, const std::vector<std::string>& args, NoticeIcon icon) override;
  void warning(const std::string& text, const std::string& caption, NoticeIcon icon) override;
  void fileError(const std::string& path, int code) override;

 private:
  std::string text(int stringId, const std::vector<std::string>& args) const;
  const strings::ResourceBundle& bundle_;
  WxMessageBoxes& boxes_;
};

}  // namespace zeq::ui::interim
