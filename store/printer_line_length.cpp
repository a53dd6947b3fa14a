#include "store/printer_line_length.hpp"

#include <climits>

#include "platform/codepage/codepage.hpp"
#include "platform/printer/printer_metrics.hpp"
#include "store/app_context.hpp"
#include "store/char_format.hpp"
#include "store/settings_store.hpp"

namespace zeq {

int countCharsInPrinterWidth(int width, int pointSize, std::string_view face) {
  AppContext& context = appContext();
  printer::PrinterMetrics& metrics = context.printer();
  if (!metrics.hasPrinter()) return -1;
  // A stored face ends at its first zero byte; fontconfig wants UTF-8.
  const std::string family = codepage::cp437ToUtf8(face.substr(0, face.find('\0')));
  // A stored size of 0 means none was set; a font of no size has no real advance.
  if (pointSize <= 0) pointSize = CharFormat::kDefaultSize;
  const std::optional<long> extent = metrics.textAdvance("n", family, pointSize);
  if (!extent) {
    context.notices().warning("Unable to create printer font!", kApplicationName, NoticeIcon::Information);
    return -1;
  }
  // A face whose "n" has no advance would divide by zero.
  if (*extent <= 0 || *extent > INT_MAX / 100) return -1;
  return printer::mulDiv(width, metrics.dotsPerInch(), static_cast<int>(*extent) * 100);
}

}  // namespace zeq
