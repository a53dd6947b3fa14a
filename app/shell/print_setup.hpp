#pragma once
// Print setup (command 57606): the printing system's destinations offered with the
// current default chosen; the one the user takes becomes the user's default, and the
// printer the header line lengths are measured on is looked up again. The printer the
// program started with is put back at exit (CVantorqApp::restoreDefaultPrinter).

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zeq {
class UserNotices;
namespace printer {
class PrintDestinations;
}
}  // namespace zeq

namespace zeq::ui {

// The dialog: the destinations, `current` chosen when it is among them. The one chosen
// on OK; none when the user cancels.
class PrinterChoicePort {
 public:
  virtual ~PrinterChoicePort() = default;
  virtual std::optional<std::string> choosePrinter(const std::vector<std::string>& names,
                                                   const std::string& current) = 0;
};

// "The default printer is unavailable." (French "Imprimante implicite non disponible.").
std::string printerUnavailableText(int interfaceLanguage);

// Runs print setup. Without any destination the dialog is not shown and the message
// says the printer is unavailable; Cancel changes nothing and says nothing; OK makes the
// chosen destination the user's default and calls `refreshPrinter`, or says the printer
// is unavailable when the printing system refused it. True when the default was set.
bool runPrintSetup(printer::PrintDestinations& printers, PrinterChoicePort& dialog,
                   const std::function<void()>& refreshPrinter, UserNotices& notices, int interfaceLanguage);

}  // namespace zeq::ui
