#pragma once
// The line length a page width allows on the default printer in the project's font.

#include <string_view>

namespace zeq {

// How many "n" characters of `face` (code page 437) at `pointSize` points fit `width`
// hundredths of an inch on the application context's printer: width × dots per inch /
// (advance of "n" × 100), rounded half away from zero; a size of 0 or less is the default
// size (CharFormat::kDefaultSize). -1 without a printer (nothing is
// measured), when the font cannot be made (the user is told "Unable to create printer
// font!"), or when the "n" has no advance.
int countCharsInPrinterWidth(int width, int pointSize, std::string_view face);

}  // namespace zeq
