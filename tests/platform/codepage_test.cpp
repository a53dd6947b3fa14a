/*
 * Checks the conversions between UTF-8 and the two single-byte code pages, 437 and Windows-1252,
 * in both directions. Known characters fix the mapping, and loops over all 256 byte values then
 * show that nothing is lost or doubled on the way there and back. A character the target page
 * lacks becomes one replacement, '?' unless the caller names another. Malformed UTF-8 is handled
 * the same way, fed from exactly sized buffers. The last test covers host text, which is kept when
 * it is valid UTF-8 and otherwise read as Windows-1252.
 */
#include "platform/codepage/codepage.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace zeq::codepage;

// Uses the count constructor, so byte 0 gives a string of length one holding a NUL and not an
// empty string.
std::string byteString(int b) { return std::string(1, static_cast<char>(b)); }

// The input copied into a heap block of exactly its size (no terminator after it),
// so a decoder that reads past the end trips ASan.
class ExactBuffer {
 public:
  // An empty text still allocates one byte, but the view keeps length zero.
  explicit ExactBuffer(std::string_view s) : size_(s.size()), data_(new char[s.size() ? s.size() : 1]) {
    s.copy(data_.get(), s.size());
  }
  // Points into this object's block, so it must not outlive the buffer.
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

// Code page 437 also has pictures for the bytes below 0x20, but the converter treats them as
// control codes, so line breaks and zero bytes pass through both ways.
TEST(Cp437, AsciiAndControlBytesStayAsTheyAre) {
  std::string all;
  for (int b = 0; b < 0x80; ++b) all += byteString(b);
  EXPECT_EQ(cp437ToUtf8(all), all);
  EXPECT_EQ(utf8ToCp437(all), all);
}

TEST(Cp437, KnownCharacters) {
  struct Case {
    int byte;
    const char* utf8;
  };
  // Look-alikes are easy to mix up here: 0xE1 is the sharp s and not a Greek beta, and 0xF9 and
  // 0xFA are two different dots.
  const Case cases[] = {
      {0x80, "Ç"}, {0x81, "ü"}, {0x8F, "Å"}, {0x90, "É"}, {0x9B, "¢"}, {0x9E, "₧"},      {0x9F, "ƒ"}, {0xA8, "¿"},
      {0xA9, "⌐"}, {0xAE, "«"}, {0xB0, "░"}, {0xB3, "│"}, {0xBA, "║"}, {0xC4, "─"},      {0xC5, "┼"}, {0xC9, "╔"},
      {0xCD, "═"}, {0xD9, "┘"}, {0xDB, "█"}, {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"},      {0xE3, "π"}, {0xE6, "µ"},
      {0xEA, "Ω"}, {0xEC, "∞"}, {0xEE, "ε"}, {0xEF, "∩"}, {0xF0, "≡"}, {0xF1, "±"},      {0xF8, "°"}, {0xF9, "∙"},
      {0xFA, "·"}, {0xFB, "√"}, {0xFC, "ⁿ"}, {0xFD, "²"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(cp437ToUtf8(byteString(c.byte)), c.utf8);
    EXPECT_EQ(utf8ToCp437(c.utf8), byteString(c.byte));
  }
}

TEST(Cp437, EveryByteRoundTrips) {
  std::set<std::string> seen;
  std::string all;
  for (int b = 0; b < 256; ++b) {
    std::string one = cp437ToUtf8(byteString(b));
    // Two bytes sharing one character could not both come back, so each result must be new to the
    // set.
    EXPECT_TRUE(seen.insert(one).second) << "two bytes give " << one;
    EXPECT_EQ(utf8ToCp437(one), byteString(b)) << b;
    all += byteString(b);
  }
  // Converts the whole page as one string too, so characters of one, two and three UTF-8 bytes
  // must be split correctly where they meet.
  EXPECT_EQ(utf8ToCp437(cp437ToUtf8(all)), all);
}

TEST(Cp437, CharactersWithoutAPlaceBecomeTheReplacement) {
  EXPECT_EQ(utf8ToCp437("a€b"), "a?b");
  EXPECT_EQ(utf8ToCp437("日本", '#'), "##");
  EXPECT_EQ(utf8ToCp437("\u00C0"), "?");  // À is not in code page 437
  // U+FFFD is well-formed UTF-8, but the page has no place for it either.
  EXPECT_EQ(utf8ToCp437("\xEF\xBF\xBD"), "?");
  EXPECT_EQ(utf8ToCp437("😀"), "?") << "one character, one replacement";
}

TEST(Cp1252, KnownCharacters) {
  struct Case {
    int byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x80, "€"}, {0x82, "‚"}, {0x83, "ƒ"}, {0x84, "„"},      {0x85, "…"}, {0x86, "†"}, {0x87, "‡"}, {0x88, "ˆ"},
      {0x89, "‰"}, {0x8A, "Š"}, {0x8B, "‹"}, {0x8C, "Œ"},      {0x8E, "Ž"}, {0x91, "‘"}, {0x92, "’"}, {0x93, "“"},
      {0x94, "”"}, {0x95, "•"}, {0x96, "–"}, {0x97, "—"},      {0x98, "˜"}, {0x99, "™"}, {0x9A, "š"}, {0x9B, "›"},
      {0x9C, "œ"}, {0x9E, "ž"}, {0x9F, "Ÿ"}, {0xA0, "\u00A0"}, {0xA9, "©"}, {0xC0, "À"}, {0xE9, "é"}, {0xFF, "ÿ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(cp1252ToUtf8(byteString(c.byte)), c.utf8);
    EXPECT_EQ(utf8ToCp1252(c.utf8), byteString(c.byte));
  }
}

TEST(Cp1252, EveryAssignedByteRoundTripsAndTheUnassignedGiveTheReplacementCharacter) {
  // These five bytes have no character in Windows-1252. They decode to U+FFFD, which the page
  // lacks, so the way back gives '?' and not the original byte.
  const std::set<int> unassigned = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string one = cp1252ToUtf8(byteString(b));
    if (unassigned.count(b)) {
      EXPECT_EQ(one, "\xEF\xBF\xBD");
      EXPECT_EQ(utf8ToCp1252(one), "?");
    } else {
      EXPECT_EQ(utf8ToCp1252(one), byteString(b));
    }
  }
}

TEST(Cp1252, CharactersWithoutAPlaceBecomeTheReplacement) {
  EXPECT_EQ(utf8ToCp1252("a─b"), "a?b");
  EXPECT_EQ(utf8ToCp1252("\xC2\x81"), "?") << "U+0081 is no Windows-1252 character";
  // U+009F must not pass through as byte 0x9F, which in this page is Ÿ.
  EXPECT_EQ(utf8ToCp1252("\xC2\x9F", '_'), "_");
  EXPECT_EQ(utf8ToCp1252("\u0100"), "?");
}

// Each malformed sequence becomes one replacement; whatever follows it is read as the
// next character.
TEST(Utf8, StrictDecoding) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string cp437;
    // Left empty, it means the same result as for code page 437, so a case cannot use it to expect
    // an empty text.
    std::string cp1252 = {};  // when it differs
  };
  // A bad sequence is replaced as a unit: the overlong C0 80 gives one '?', while 80 BF, with no
  // lead byte, gives two. A byte that cannot continue a sequence is not swallowed: in E2 C3 87 the
  // E2 becomes '?', and C3 87 is then read as Ç, which is 0x80 in one page and 0xC7 in the other.
  // Literals such as "\xC3" "A" are split because a hex escape would otherwise take in the A.
  const Case cases[] = {
      {"two-byte", "\xC3\x87", "\x80", "\xC7"},
      {"three-byte", "\xE2\x96\xA0", "\xFE", "?"},
      {"four-byte, no place", "\xF0\x9F\x98\x80", "?"},
      {"highest character", "\xF4\x8F\xBF\xBF", "?"},
      {"last before the surrogates", "\xED\x9F\xBF", "?"},
      {"first after the surrogates", "\xEE\x80\x80", "?"},
      {"overlong NUL", "\xC0\x80", "?"},
      {"overlong two-byte", "\xC1\xBF", "?"},
      {"overlong three-byte", "\xE0\x80\x80", "?"},
      {"overlong three-byte, highest", "\xE0\x9F\xBF", "?"},
      {"overlong four-byte", "\xF0\x80\x80\x80", "?"},
      {"overlong four-byte, highest", "\xF0\x8F\xBF\xBF", "?"},
      {"surrogate low end", "\xED\xA0\x80", "?"},
      {"surrogate high end", "\xED\xBF\xBF", "?"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "?"},
      {"lead F5", "\xF5\x80\x80\x80", "?"},
      {"lead F8", "\xF8", "?"},
      {"lead FF", "\xFF", "?"},
      {"stray continuation", "\x80", "?"},
      {"two stray continuations", "\x80\xBF", "??"},
      {"cut short by the end (2)", "\xC3", "?"},
      {"cut short by the end (3)", "\xE2\x96", "?"},
      {"cut short by the end (4)", "\xF0\x9F\x98", "?"},
      {"cut short by ASCII",
       "\xC3" "A", "?A"},
      {"cut short by ASCII (3)",
       "\xE2\x96" "A", "?A"},
      {"cut short by a new lead", "\xE2\xC3\x87", "?\x80", "?\xC7"},
      {"between ASCII", "a\xC3\x87z", "a\x80z", "a\xC7z"},
      {"zero byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExactBuffer in(c.utf8);
    EXPECT_EQ(utf8ToCp437(in.view()), c.cp437);
    EXPECT_EQ(utf8ToCp1252(in.view()), c.cp1252.empty() ? c.cp437 : c.cp1252);
  }
}

TEST(Utf8, AnEmptyTextStaysEmpty) {
  EXPECT_EQ(utf8ToCp437(""), "");
  EXPECT_EQ(utf8ToCp1252(""), "");
  EXPECT_EQ(cp437ToUtf8(""), "");
  EXPECT_EQ(cp1252ToUtf8(""), "");
}

}  // namespace

namespace {

using zeq::codepage::hostToUtf8;
using zeq::codepage::isValidUtf8;

// Paths come as the file system gives them: UTF-8 on this platform, but a file copied
// from an older machine may carry Windows-1252 bytes.
TEST(HostText, Utf8PathsStayAndOtherBytesAreReadAsWindows1252) {
  struct Case {
    const char* what;
    std::string host;
    std::string shown;
  };
  // When the UTF-8 check fails, each byte is read as a Windows-1252 character: C0 80 becomes À and
  // €, that is C3 80 and E2 82 AC. The text with its own U+FFFD must stay unchanged, so finding
  // that character in decoded text cannot serve as the sign of bad input.
  const Case cases[] = {
      {"ASCII", "/home/ada/a.spp", "/home/ada/a.spp"},
      {"UTF-8", "/home/ada/\xC3\xA9t\xC3\xA9.spp", "/home/ada/\xC3\xA9t\xC3\xA9.spp"},
      {"a replacement character of its own",
       "a\xEF\xBF\xBD" "b",
       "a\xEF\xBF\xBD" "b"},
      {"Windows-1252", "/home/ada/\xE9t\xE9.spp", "/home/ada/\xC3\xA9t\xC3\xA9.spp"},
      {"cut short at the end", "x\xC3", "x\xC3\x83"},
      {"overlong", "\xC0\x80", "\xC3\x80\xE2\x82\xAC"},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hostToUtf8(c.host), c.shown);
    // Whatever bytes came in, the result is valid UTF-8, so converting it a second time would
    // leave it alone.
    EXPECT_TRUE(isValidUtf8(hostToUtf8(c.host)));
  }
  // E9 opens a three-byte sequence that never follows. The next two lines sit on either side of
  // the upper limit, U+10FFFF and U+110000.
  EXPECT_FALSE(isValidUtf8("\xE9"));
  EXPECT_TRUE(isValidUtf8("\xF4\x8F\xBF\xBF"));
  EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));
}

}  // namespace
