#pragma once
// The printable 96-byte form of a CharFormat that opens every stored section text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/char_format.hpp"

namespace zeq {

struct FormatLine {
  static constexpr std::size_t kSize = 96;
  static constexpr std::size_t kShortTextLength = 48;  // 46 bytes + CR LF
  std::array<std::uint8_t, kSize> pos{};

  void setDefaults();
  // True when position 23 says the line holds no format.
  bool isUnset() const { return pos[23] == 'U'; }
  // Short form: position 46 is zero.
  bool isShort() const { return pos[46] == 0; }

  // Fills the line from a format (only position 23 = "U" when the format is not set).
  void fromCharFormat(const CharFormat& format);
  // Fills `format` from the line; 1 when the line holds a format, else 0.
  // editorCharSize 0 stands for 66.
  int toCharFormat(CharFormat& format, std::uint16_t editorCharSize) const;
  // Reads the leading format line of a text. Returns its length in the text (0 when
  // the text has none, which leaves position 23 "U"). Only the text's own bytes are
  // looked at: a text too short for the line it claims has no format line.
  std::size_t parse(std::string_view text);
  // The line as text with CR LF (short or long form); empty when unset.
  std::string toText() const;
  // Its first 46 bytes and CR LF: the 48-byte line that opens a new section's text.
  std::string shortLineText() const;

  friend bool operator==(const FormatLine&, const FormatLine&) = default;
};

// A text begins with a format line when its first two bytes are 0 and 3.
inline bool startsWithFormatLine(std::string_view text) { return text.size() >= 2 && text[0] == 0 && text[1] == 3; }

}  // namespace zeq
