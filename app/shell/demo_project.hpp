#pragma once
// The demonstration project (command 32849): the sample project of the interface
// language, copied into the user's projects folder the first time, opened, and its
// instructions shown beside it.

#include <functional>
#include <string>

namespace zeq {
class SYSIO;
class UserNotices;
}  // namespace zeq

namespace zeq::ui {

struct DemoNames {
  std::string project;
  std::string instructions;
};

// "ZEQPDemo.spp" and "ZEQDemoInst.wrd", or for a French interface "PLWPDemo.spp" and
// "PLWDemoInst.wrd".
DemoNames demoNames(int interfaceLanguage);

// Shows the file with the desktop's opener without waiting for it (one argument, the
// path, never through a shell). 1 when the opener started; 0 after a warning saying why.
int openInWordPad(const std::string& path, UserNotices& notices);

// The project is <documents>/ZEQ-Edit Projects/<name>; when it is not there it is copied
// there from the shipped samples, and when that fails the program folder's copy is used.
// When the project is found it is opened (`open`, the application's open of a file) and,
// once it is open, the instructions are shown; otherwise "Sorry, the demo project file is
// not available." (French "Fichier de projet de démonstration pas disponible."). The path
// of the project opened, empty when none was found or it did not open.
std::string openDemoProject(SYSIO& sysio, int interfaceLanguage, const std::function<bool(const std::string&)>& open,
                            UserNotices& notices);

}  // namespace zeq::ui
