#pragma once
// A printer for tests: a fixed resolution, a fixed advance per character for each face,
// and switches for "no printer" and "the font cannot be made". It counts the measurements
// it was asked for and the questions whether there is a printer.

#include <map>
#include <string>

#include "platform/printer/printer_metrics.hpp"

namespace zeq::printer {

class FakePrinterMetrics final : public PrinterMetrics {
 public:
  bool hasPrinter() const override {
    ++presenceAsks;
    return present;
  }
  int dotsPerInch() const override { return dpi; }
  std::optional<long> textAdvance(std::string_view text, const std::string& face, int points) override {
    ++measurements;
    lastFace = face;
    lastPoints = points;
    if (fontFails) return std::nullopt;
    auto it = dotsPerChar.find(face);
    long perChar = it != dotsPerChar.end() ? it->second : defaultDotsPerChar;
    return perChar * static_cast<long>(text.size());
  }

  bool present = true;
  bool fontFails = false;
  int dpi = kDefaultDotsPerInch;
  long defaultDotsPerChar = 60;
  std::map<std::string, long> dotsPerChar;

  int measurements = 0;
  mutable int presenceAsks = 0;
  std::string lastFace;
  int lastPoints = 0;
};

}  // namespace zeq::printer
