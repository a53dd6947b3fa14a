#pragma once
// The default printer as the header code sees it: whether there is one, its horizontal
// resolution, and how wide a text of a given face and size comes out on it. Standard
// library only, so the data side can hold it; the CUPS, fontconfig and FreeType code
// stays in system_printer.cpp.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zeq::printer {

class PrinterMetrics {
 public:
  virtual ~PrinterMetrics() = default;
  // False when no default printer could be set up; the other answers mean nothing then.
  virtual bool hasPrinter() const = 0;
  // Horizontal dots per inch.
  virtual int dotsPerInch() const = 0;
  // The advance of `text` (UTF-8) set in the family `face` (UTF-8) at `points`, in whole
  // printer dots; empty when the font cannot be made (also for a size of 0 or less).
  virtual std::optional<long> textAdvance(std::string_view text, const std::string& face, int points) = 0;
};

// a × b / c with a 64-bit product, rounded half away from zero; -1 when c is 0 or the
// quotient does not fit an int.
int mulDiv(int a, int b, int c);

// The resolution CUPS gives when it says none.
inline constexpr int kDefaultDotsPerInch = 600;

struct DefaultPrinter {
  bool present = false;
  std::string name;
  int dotsPerInch = kDefaultDotsPerInch;
};

// Asks the CUPS scheduler (`server` as CUPS spells it, "/run/cups/cups.sock" or a host;
// empty: CUPS's own choice) for the default destination and its default resolution.
// Never browses the network; without a reachable scheduler it answers "no printer" at once.
DefaultPrinter queryDefaultPrinter(const std::string& server = {});

// The horizontal dots per inch of a resolution as CUPS writes it ("600dpi", "600x1200dpi",
// "236dpcm"); 0 when the text is not one.
int resolutionFromText(std::string_view text);

// Metrics of `printer`, measuring through fontconfig and FreeType at its resolution.
std::unique_ptr<PrinterMetrics> systemPrinterMetrics(const DefaultPrinter& printer);
// The same for the default printer as CUPS reports it now.
std::unique_ptr<PrinterMetrics> systemPrinterMetrics();

}  // namespace zeq::printer
