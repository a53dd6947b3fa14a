// The escaping of stored bytes for messages and listings, option by option.

#include <gtest/gtest.h>

#include <string>

#include "store/escaped_bytes.hpp"

namespace zeq {
namespace {

// Runs one nine-byte string through each combination of the two options, then a string with a line
// end and a NUL and an empty one, and compares the escaped text.
TEST(EscapedBytesTest, EachOptionKeepsOrEscapesItsBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    EscapeOptions options;
    std::string shown;
  };
  // Read as code page 437, 0x81 is a u with diaeresis (C3 BC in UTF-8) and 0xFF a no-break space
  // (C2 A0); 0x7F then passes unescaped.
  const std::string mixed("a\"b\\c\x01\x7F\x81\xFF", 9);
  const Case cases[] = {
      {"printable ASCII only", mixed, {}, "a\"b\\c\\x01\\x7F\\x81\\xFF"},
      {"quote-safe", mixed, {.quoteSafe = true}, "a\\x22b\\x5Cc\\x01\\x7F\\x81\\xFF"},
      {"code page 437 as UTF-8", mixed, {.cp437AsUtf8 = true}, "a\"b\\c\\x01\x7F\xC3\xBC\xC2\xA0"},
      {"both", mixed, {.quoteSafe = true, .cp437AsUtf8 = true}, "a\\x22b\\x5Cc\\x01\x7F\xC3\xBC\xC2\xA0"},
      {"a line end and a NUL", std::string("x\r\n\0y", 5), {}, "x\\x0D\\x0A\\x00y"},
      {"nothing", "", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(escapeBytes(c.bytes, c.options), c.shown) << c.what;
}

}  // namespace
}  // namespace zeq
