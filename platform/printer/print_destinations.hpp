#pragma once
// The printing system's destinations as the workspace changes them: the user's default
// destination (remembered at start-up, put back at exit, changed by print setup) and the
// list of destinations. Standard library only; the CUPS code stays in system_printer.cpp.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::printer {

inline constexpr int kRefusedName = -1;  // empty, option-like, or a character no queue name has
inline constexpr int kNoScheduler = -2;  // no scheduler answered: nothing was tried
inline constexpr int kSetFailed = -3;    // the setting could not be written

class PrintDestinations {
 public:
  virtual ~PrintDestinations() = default;
  // The user's default destination; empty when there is none or no scheduler answers.
  virtual std::string defaultName() = 0;
  // Makes `name` the user's default destination: 0, or one of the codes above.
  virtual int setDefault(const std::string& name) = 0;
  // The destinations the scheduler knows, in its order; empty without a scheduler.
  virtual std::vector<std::string> names() = 0;
};

// A queue name as the printing system allows it, and nothing a program it is handed to
// could read as an option: not empty, not starting with '-', no blank, '/', '#', '\\' or
// control byte.
bool isPlainDestinationName(std::string_view name);

// The CUPS scheduler (`server` as CUPS spells it; empty: CUPS's own choice), asked on a
// connection of our own with short time-outs; never the network's browsed printers. The
// default is set per user with "lpoptions -d NAME" from an argument vector.
std::unique_ptr<PrintDestinations> systemPrintDestinations(const std::string& server = {});

}  // namespace zeq::printer
