/*
 * Checks that there are destinations, lets the user choose one and sets it as the default,
 * stopping with false at the first step that does not go through. The refresh runs only after the
 * default was set, so it finds the new printer.
 */
#include "app/shell/print_setup.hpp"

#include "platform/printer/print_destinations.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

// Language 0 gives the English text, every other value the French one.
std::string printerUnavailableText(int interfaceLanguage) {
  return interfaceLanguage == 0 ? "The default printer is unavailable." : "Imprimante implicite non disponible.";
}

bool runPrintSetup(printer::PrintDestinations& printers, PrinterChoicePort& dialog,
                   const std::function<void()>& refreshPrinter, UserNotices& notices, int interfaceLanguage) {
  const std::vector<std::string> names = printers.names();
  if (names.empty()) {
    notices.warning(printerUnavailableText(interfaceLanguage), {}, NoticeIcon::Warning);
    return false;
  }
  const std::optional<std::string> chosen = dialog.choosePrinter(names, printers.defaultName());
  if (!chosen) return false;
  if (printers.setDefault(*chosen) != 0) {
    notices.warning(printerUnavailableText(interfaceLanguage), {}, NoticeIcon::Warning);
    return false;
  }
  // Header line lengths are measured on the default printer: it is looked up again.
  if (refreshPrinter) refreshPrinter();
  return true;
}

}  // namespace zeq::ui
