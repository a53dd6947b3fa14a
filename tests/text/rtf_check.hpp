#pragma once
// A structural check of the RTF the writer produces (standard library only, so that the
// fuzz target can use it too): the braces balance to 0 and the document group closes at
// the last '}' (only line ends may follow); every \' is followed by two lower-case hex
// digits; no raw byte is 0x80 or above; every \fN, \afN and \deffN is in the font table,
// every \sN in the style sheet, every \lsN in the list override table and every \ilvlN
// within the levels of the list table.

#include <string>
#include <string_view>

namespace zeq::test_support {

// Empty when the document passes, else what is wrong (the first fault found).
std::string checkRtf(std::string_view rtf);

}  // namespace zeq::test_support
