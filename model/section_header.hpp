#pragma once
// The header of the last structured section parsed: what the header utilities and the
// dialogs read after a parse. Code page 437 text.

#include <cstddef>
#include <string>

namespace zeq {

struct SGMLSectionHeader {
  static constexpr std::size_t kTitleLength = 240;
  // Numbers are laid out up to 14 characters; longer ones are cut with a trace.
  static constexpr std::size_t kNumberLength = 14;
  static constexpr std::size_t kIdLength = 11;
  static constexpr std::size_t kDateLength = 10;

  std::string englishTitle;
  std::string frenchTitle;
  std::string number;
  std::string id;
  std::string date;  // after a header parse: the quarter-end date (YYYY-MM-DD)

  void clear() {
    englishTitle.clear();
    frenchTitle.clear();
    number.clear();
    id.clear();
    date.clear();
  }
};

}  // namespace zeq
