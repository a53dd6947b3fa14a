#include <gtest/gtest.h>

#include <string>

#include "platform/codepage/codepage.hpp"

namespace {

using zeq::codepage::cp1252ToUtf8;
using zeq::codepage::upperCaseCp1252;
using zeq::codepage::utf8ToCp1252;

// Written in UTF-8 for reading; the conversion works on the Windows-1252 bytes.
std::string upper(const std::string& utf8) { return cp1252ToUtf8(upperCaseCp1252(utf8ToCp1252(utf8))); }

TEST(Cp1252UpperCase, LettersWithAndWithoutAccentsGetTheirCapitals) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Thermal and Moisture Protection", "THERMAL AND MOISTURE PROTECTION"},
      {"Béton armé", "BÉTON ARMÉ"},
      {"Maçonnerie", "MAÇONNERIE"},
      {"Électricité", "ÉLECTRICITÉ"},
      {"àâäæçèéêëìíîïðñòóôõöøùúûüýþ", "ÀÂÄÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"},
      {"œuvre", "ŒUVRE"},
      {"L'Haÿ-les-Roses", "L'HAŸ-LES-ROSES"},
      {"šž", "ŠŽ"},
      // No capital in the code page: as they are.
      {"Straße µm", "STRAßE µM"},
      // Not letters: the division sign beside the accented letters, digits, signs.
      {"6 ÷ 3 = 2 € « » – 09 91 00", "6 ÷ 3 = 2 € « » – 09 91 00"},
      {"ÉÈ ŒŸ ABC", "ÉÈ ŒŸ ABC"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(upper(c.text), c.expected);
  }
}

TEST(Cp1252UpperCase, EveryByteMapsToOneByteAndCapitalsStay) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string one(1, static_cast<char>(b));
    const std::string once = upperCaseCp1252(one);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(upperCaseCp1252(once), once) << "upper case twice changes nothing";
    // Only small letters change, and each into a letter that is not itself.
    if (once != one) {
      EXPECT_NE(cp1252ToUtf8(once), cp1252ToUtf8(one));
    }
  }
  // Bytes that hold NUL and controls go through untouched.
  EXPECT_EQ(upperCaseCp1252(std::string("a\0b\x01", 4)), std::string("A\0B\x01", 4));
}

}  // namespace
