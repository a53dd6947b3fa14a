// Finding standard numbers in running text: which acronym occurrence is a candidate,
// which prefix row it takes, and where the number ends.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/standard_numbers.hpp"

namespace zeq {
namespace {

// The largest size_t stands for "no position", which no index into these texts can reach. In a
// case's limit field it means "use the end" instead.
constexpr std::size_t kNo = static_cast<std::size_t>(-1);

// What one pass of search, match and measure yields. The defaults are the same as those of the
// expected fields in the case table, so a case that names no result expects that nothing was
// found.
struct Found {
  std::size_t at = kNo;         // candidate position, kNo when the search gives end + 1
  std::size_t delimiter = kNo;  // delimiter position, kNo when none
  int row = 0;                  // matched row, 0 when none
  std::string number;           // text of the measured number
};

// The caller's whole road: find a candidate, match a row there, measure the number.
Found findMatchMeasure(std::string_view view, std::size_t end, std::size_t pos, std::size_t limit,
                       std::size_t lineStart, bool bracket) {
  // Stays untouched when no candidate turns up, so the caller then sees kNo, kNo, 0 and an empty
  // number.
  Found f;
  // Starts with a junk value so that a search which forgets to reset it is noticed. For an
  // occurrence at the line start the expected delimiter is kNo, and a leftover 12345 would fail
  // the comparison.
  std::optional<std::size_t> delimiter = 12345;
  const std::size_t at = findStandardNumber(view, pos, limit, end, lineStart, delimiter, bracket);
  // The search reports "none" as end + 1, not as end or npos. With an end of 18 that is 19.
  if (at == end + 1) {
    EXPECT_FALSE(delimiter.has_value());
    return f;
  }
  EXPECT_LT(at, end);
  f.at = at;
  f.delimiter = delimiter.value_or(kNo);
  // Neither a row number nor the 0 for "no match", so the check for at least 1 below shows that a
  // successful match really stored a row.
  int row = -1;
  // A candidate need not match a row. "ASTM c150" is found at 0 but matches nothing, so the
  // position is kept while row stays 0 and the number stays empty.
  if (matchStandardPrefix(row, view, at, end) == 1) {
    EXPECT_GE(row, 1);
    f.row = row;
    // The length counts from the start of the acronym, not from the end of the prefix: "UL 723" at
    // 14 measures 6. A length of 0 means a row matched but no number follows, as with "AMMA"
    // alone.
    const std::size_t length = measureStandardNumber(row, view, at, end);
    // Has to be checked on the length itself, because substr silently cuts a count that runs past
    // the view and would hide an overrun in the exact buffer.
    EXPECT_LE(at + length, end);
    f.number = std::string(view.substr(at, length));
  }
  return f;
}

// Runs each case five times, once in a buffer that stops at the end and four times in longer ones,
// and expects the same result each time. The position, delimiter, row and number must depend only
// on the bytes before the end.
TEST(StandardNumbers, FindMatchAndMeasure) {
  // Filled with designated initializers, which must follow the order of declaration; fields left
  // out take the defaults given here. A new field therefore needs a default and a place that fits
  // the existing rows.
  struct Case {
    const char* what;
    std::string text;
    std::string tail = "";  // bytes after `end` in the buffer: never part of the result
    std::size_t pos = 0;
    std::size_t limit = kNo;  // kNo: the end
    // The default of 0 admits an acronym at the very start of the text without a delimiter before
    // it. "xxCSA A1" searched from 2 finds nothing with this default, but finds 2 when the line
    // start is 2 as well.
    std::size_t lineStart = 0;
    bool bracket = false;
    std::size_t at = kNo;
    std::size_t delimiter = kNo;
    int row = 0;
    std::string number = "";
  };
  // clang-format off
  const Case cases[] = {
      // Where a number ends.
      {.what = "the comma stays outside", .text = "see CSA A23.1, clause 4", .at = 4, .delimiter = 3, .row = 8,
       .number = "CSA A23.1"},
      {.what = "a '(' delimiter, kind 4 letter and blank", .text = "(ASTM C 150)", .at = 1, .delimiter = 0,
       .row = 23, .number = "ASTM C 150"},
      {.what = "the final point stays outside", .text = "CSA A23.1.", .at = 0, .row = 8, .number = "CSA A23.1"},
      {.what = "the second point ends the number", .text = "CSA A23.1.2 x", .at = 0, .row = 8,
       .number = "CSA A23.1"},
      {.what = "a point right before markup stays outside", .text = "CSA A23.<emph>", .at = 0, .row = 8,
       .number = "CSA A23"},
      {.what = "markup after a digit ends the number", .text = "CSA A23.1<emph>", .at = 0, .row = 8,
       .number = "CSA A23.1"},
      {.what = "a character reference is stepped over", .text = "CSA B149.1&ndash;10, x", .at = 0, .row = 8,
       .number = "CSA B149.1&ndash;10"},

      // Row order.
      {.what = "row 32 is taken before row 47", .text = "ANSI/ASTM D1557 applies", .at = 0, .row = 32,
       .number = "ANSI/ASTM D1557"},
      {.what = "plain ANSI takes row 47", .text = "ANSI Z97.1-2009", .at = 0, .row = 47,
       .number = "ANSI Z97.1-2009"},
      {.what = "the earliest occurrence wins over the first tested acronym", .text = "NFPA 13 and UL 300",
       .at = 0, .row = 64, .number = "NFPA 13"},

      // Candidates.
      {.what = "an acronym inside a word is no candidate", .text = "CULVERT INSULATION"},
      {.what = "an acronym inside a word, then a real citation", .text = "INSULATION TO UL 723", .at = 14,
       .delimiter = 13, .row = 80, .number = "UL 723"},
      {.what = "two occurrences inside words, then one after '('", .text = "CULVERT INSULATION (ULC S102)",
       .at = 20, .delimiter = 19, .row = 78, .number = "ULC S102"},
      {.what = "another acronym inside a word, then a citation", .text = "FASTMETAL ASTM C150", .at = 10,
       .delimiter = 9, .row = 23, .number = "ASTM C150"},
      {.what = "'[' is a delimiter when asked", .text = "[ASTM C150 or later]", .bracket = true, .at = 1,
       .delimiter = 0, .row = 23, .number = "ASTM C150"},
      {.what = "'[' is no delimiter otherwise", .text = "[ASTM C150 or later]"},
      {.what = "an occurrence at the line start has no delimiter", .text = "xxCSA A1", .pos = 2, .lineStart = 2,
       .at = 2, .row = 8, .number = "CSA A1"},
      {.what = "without the line start the same occurrence is inside a word", .text = "xxCSA A1", .pos = 2},
      {.what = "the delimiter may stand before the search position", .text = "(CSA A1)", .pos = 1, .at = 1,
       .delimiter = 0, .row = 8, .number = "CSA A1"},
      {.what = "an occurrence starting at the limit is not taken", .text = "see CSA A23.1", .limit = 4},
      {.what = "an occurrence starting before the limit is", .text = "see CSA A23.1", .limit = 5, .at = 4,
       .delimiter = 3, .row = 8, .number = "CSA A23.1"},

      // The CSA family's part numbers.
      {.what = "a starred row takes \"No.\"", .text = "CSA C22.2 No.141, wiring", .at = 0, .row = 8,
       .number = "CSA C22.2 No.141"},
      {.what = "a starred row takes \"N&deg;\"", .text = "CSA C22.2 N&deg;141; and", .at = 0, .row = 8,
       .number = "CSA C22.2 N&deg;141"},
      {.what = "a starred row takes \"n&deg;\"", .text = "CAN/CSA-C22.2 n&deg;3", .at = 0, .row = 1,
       .number = "CAN/CSA-C22.2 n&deg;3"},
      {.what = "an unstarred row stops before \"No.\"", .text = "ULC S102 No.5", .at = 0, .row = 78,
       .number = "ULC S102"},

      // Actions inside a number.
      {.what = "an action inside a number", .text = "CSA A23.1<action>-04</action> applies", .at = 0, .row = 8,
       .number = "CSA A23.1<action>-04</action>"},
      {.what = "an action with attributes, any case, a blank inside",
       .text = "ASTM C150<ACTION TYPE=X>latest M</Action>;", .at = 0, .row = 23,
       .number = "ASTM C150<ACTION TYPE=X>latest M</Action>"},
      {.what = "\"- \" before an action is stepped over", .text = "CGSB 1-GP-71- <action>M</action>, x", .at = 0,
       .row = 17, .number = "CGSB 1-GP-71- <action>M</action>"},
      {.what = "an action followed by a comma and blank ends it", .text = "ASTM C150<action>, latest</action>",
       .at = 0, .row = 23, .number = "ASTM C150"},
      {.what = "an action still open at the end gives it back", .text = "CSA A23.1<action>-04 and more", .at = 0,
       .row = 8, .number = "CSA A23.1"},
      {.what = "a closing action outside one ends it", .text = "CSA A23.1</action>", .at = 0, .row = 8,
       .number = "CSA A23.1"},
      {.what = "a longer element name is no action", .text = "CSA A23.1<actions>", .at = 0, .row = 8,
       .number = "CSA A23.1"},

      // Separators and pattern kinds.
      {.what = "\"&nbsp;\" after the prefix", .text = "CSA&nbsp;A23.1", .at = 0, .row = 8,
       .number = "CSA&nbsp;A23.1"},
      {.what = "a newline after the prefix", .text = "ASTM\nC150", .at = 0, .row = 23, .number = "ASTM\nC150"},
      {.what = "kind 4 upper-case letter, no blank", .text = "ASTM C150", .at = 0, .row = 23, .number = "ASTM C150"},
      {.what = "kind 4 after a '-' prefix", .text = "ASTM-C150", .at = 0, .row = 22, .number = "ASTM-C150"},
      {.what = "kind 4 letter then \"&nbsp;\"", .text = "ASTM C&nbsp;150", .at = 0, .row = 23,
       .number = "ASTM C&nbsp;150"},
      {.what = "kind 4 refuses a lower-case letter", .text = "ASTM c150", .at = 0},
      {.what = "kind 4 refuses a digit without letter", .text = "ASTM 150", .at = 0},
      {.what = "nothing after a kind-0 prefix gives length 0", .text = "AMMA", .at = 0, .row = 24},
      {.what = "a comma right after a kind-0 prefix gives length 0", .text = "AMMA, 501", .at = 0, .row = 24},
      {.what = "a kind-0 prefix with a number", .text = "AMMA 501", .at = 0, .row = 24, .number = "AMMA 501"},

      // The end bounds everything; the tail would change the result if it were read.
      {.what = "kind 4 digit past the end", .text = "see ASTM C", .tail = "150", .at = 4, .delimiter = 3},
      {.what = "number cut at the end", .text = "CSA A23", .tail = ".1 more", .at = 0, .row = 8,
       .number = "CSA A23"},
      {.what = "action tag cut at the end", .text = "CSA A23.1<actio", .tail = "n>-04</action>", .at = 0,
       .row = 8, .number = "CSA A23.1"},
      {.what = "action closed only past the end", .text = "CSA A23.1<action>-04", .tail = "</action> x", .at = 0,
       .row = 8, .number = "CSA A23.1"},
      {.what = "action's comma past the end", .text = "ASTM C150<action>", .tail = ", x", .at = 0, .row = 23,
       .number = "ASTM C150"},
      {.what = "\"&nbsp;\" cut at the end", .text = "CSA&nbs", .tail = "p;A23", .at = 0},
      {.what = "longer prefix past the end", .text = "UL", .tail = "C S102", .at = 0},
      {.what = "acronym cut at the end", .text = "INSULATION TO U", .tail = "L 723"},
      {.what = "kind-0 number past the end", .text = "AMMA", .tail = " 501", .at = 0, .row = 24},
      {.what = "\"No.\" cut at the end", .text = "CSA C22.2 N", .tail = "o.141", .at = 0, .row = 8,
       .number = "CSA C22.2"},
      {.what = "\"&deg;\" cut at the end", .text = "CSA C22.2 N&de", .tail = "g;141", .at = 0, .row = 8,
       .number = "CSA C22.2"},
  };
  // clang-format on
  // Bytes after the view's end that would lengthen or move a result if they were read.
  const std::string tails[] = {"9.9-X No.1&deg;;</action>", "UL 1 CSA A1", "p;.2"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken from the text without its tail, so whatever is appended later lies at or past this
    // position.
    const std::size_t end = c.text.size();
    // The limit bounds only where an occurrence may start, not where it stops. In "see CSA A23.1"
    // a limit of 5 admits the acronym at 4 and a limit of 4 does not.
    const std::size_t limit = c.limit == kNo ? end : c.limit;
    // Compares all four fields with non-fatal checks, so one run shows every field that differs;
    // the active traces name the case and the buffer.
    auto expectCase = [&](const Found& f) {
      EXPECT_EQ(f.at, c.at);
      EXPECT_EQ(f.delimiter, c.delimiter);
      EXPECT_EQ(f.row, c.row);
      EXPECT_EQ(f.number, c.number);
    };
    {
      // Exactly `end` bytes on the heap, no terminator: a read at `end` trips the sanitizer.
      SCOPED_TRACE("exact buffer");
      auto exact = std::make_unique<char[]>(end);
      std::memcpy(exact.get(), c.text.data(), end);
      expectCase(findMatchMeasure(std::string_view(exact.get(), end), end, c.pos, limit, c.lineStart, c.bracket));
    }
    // Only the first element is set here, with the case's own tail, which is empty for many cases.
    // The loop on the next line fills the other three.
    std::string withTail[4] = {c.text + c.tail};
    // The shared tails go behind the case's own tail, so slot k + 1 holds text, tail and tails[k]
    // in that order.
    for (int k = 0; k < 3; ++k) withTail[k + 1] = c.text + c.tail + tails[k];
    for (const std::string& buffer : withTail) {
      SCOPED_TRACE("buffer longer than the end: " + buffer.substr(end));
      // Passes the whole longer buffer as the view while end stays at the text's size. "CSA A23"
      // followed by ".1 more" must still measure as "CSA A23", although the buffer reads on as
      // "CSA A23.1 more".
      expectCase(findMatchMeasure(buffer, end, c.pos, limit, c.lineStart, c.bracket));
    }
  }
}

// Checks the delimiter predicate and the search against the same expectation, so the two cannot
// drift apart on which characters admit an acronym.
TEST(StandardNumbers, DelimitersBeforeAnAcronym) {
  // '[' counts only when asked; nothing else outside the set does.
  const std::string candidates = " >)(;:,";
  // Includes near misses such as '<' and ']', whose counterparts do count, and a byte above 0x7F,
  // which is negative where char is signed.
  const std::string others = "-/.\n\tA1&<]\"\xB6";
  for (bool bracket : {false, true}) {
    for (char d : candidates + "[" + others) {
      // The step through unsigned char keeps the byte 0xB6 from being sign-extended and printed as
      // 0xffffffb6.
      SCOPED_TRACE(::testing::Message() << "delimiter 0x" << std::hex << int(static_cast<unsigned char>(d))
                                        << (bracket ? " with bracket" : ""));
      const bool expected = candidates.find(d) != std::string::npos || (bracket && d == '[');
      EXPECT_EQ(isStandardDelimiter(d, bracket), expected);
      // Puts the character under test at 0 and the acronym at 1, so an accepted delimiter gives
      // position 1 and delimiter 0. The text is six bytes long, so a refusal gives 7.
      const std::string text = std::string(1, d) + "UL 94";
      std::optional<std::size_t> delimiter;
      // The line start lies elsewhere, so only the character before can admit the occurrence.
      const std::size_t at = findStandardNumber(text, 0, text.size(), text.size(), 99, delimiter, bracket);
      if (expected) {
        EXPECT_EQ(at, 1u);
        EXPECT_EQ(delimiter.value_or(kNo), 0u);
      } else {
        EXPECT_EQ(at, text.size() + 1);
      }
    }
  }
}

// The search as the rule reads: for each word, its first occurrence before the limit (and
// whole before the end) that stands at the line start or after a delimiter; the earliest
// of them wins.
std::size_t referenceFind(std::string_view text, std::size_t pos, std::size_t limit, std::size_t end,
                          std::size_t lineStart, std::optional<std::size_t>& delimiter, bool bracket) {
  // Cleared before any return, so every "none" result also leaves the delimiter empty.
  delimiter.reset();
  // Computed before end is clamped, because the "none" value follows the end the caller passed.
  // For a text of 5 bytes and an end of 7 the result is 8, not 6.
  const std::size_t none = end + 1;
  end = std::min(end, text.size());
  // After this limit <= end <= text.size(), so the loop below needs no further bounds checks.
  limit = std::min(limit, end);
  if (pos >= end) return none;
  // Cutting the view at the end makes find accept only words that are whole before it, while the
  // limit below restricts just their first character.
  const std::string_view v = text.substr(0, end);
  std::size_t best = kNo;
  for (const StandardAcronym& acronym : StandardAcronyms) {
    // Goes on from at + 1 after an occurrence inside a word, so "INSULATION TO UL 723" passes over
    // the "UL" at 3 and reaches the one at 14.
    for (std::size_t at = v.find(acronym.word, pos); at != std::string_view::npos && at < limit;
         at = v.find(acronym.word, at + 1)) {
      // The test for at > 0 guards the read of v[at - 1]. That character may lie before pos, since
      // pos bounds the occurrence and not its delimiter.
      if (at == lineStart || (at > 0 && isStandardDelimiter(v[at - 1], bracket))) {
        // Two words can start at the same place, as "UL" and "ULC" do. Only the position is
        // returned, so which of them set it makes no difference.
        if (best == kNo || at < best) best = at;
        // Later occurrences of the same word lie further right and cannot improve on this one.
        break;
      }
    }
  }
  if (best == kNo) return none;
  // The line start takes precedence: an occurrence there reports no delimiter even if a '(' stands
  // before it. Elsewhere it was admitted through the character before it, so best is above 0 and
  // the subtraction cannot wrap.
  if (best != lineStart) delimiter = best - 1;
  return best;
}

// Compares the search with the plain word-by-word reference on 4000 generated texts, checking both
// the position and the delimiter.
TEST(StandardNumbers, TheOnePassSearchFindsWhatEveryWordsOwnSearchFinds) {
  // Texts made of words, pieces of words, delimiters and other bytes, searched over
  // every kind of bounds. Long runs without an initial, the bytes just outside 'A'-'U'
  // and bytes of 0x80 and over fall in every place of the runs the search passes over.
  // clang-format off
  const std::vector<std::string> parts = {"CSA", "CS", "ANSI", "AN", "AA", "AASHTO", "AWS", "AWSA", "UL", "U",
                                          "CISC/CPMA", "CISC", "NEMA", "MSS", "SSPC", "x", "1", " ", "(", ";",
                                          "[", ">", "\n", "-", "/", "Ab", "concrete and steel", "@", "V",
                                          "\xC1\xD5\x80", "\xC3SA"};
  // clang-format on
  std::uint32_t seed = 12345;
  // A linear congruential generator whose unsigned arithmetic wraps modulo 2^32. The shift drops
  // the lowest bits, which repeat after short cycles in such a generator. Results run from 0 to n
  // - 1, so n must not be 0.
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // Between 0 and 23 pieces; a count of 0 makes an empty text.
    const std::uint32_t count = next(24);
    for (std::uint32_t i = 0; i < count; ++i) text += parts[next(static_cast<std::uint32_t>(parts.size()))];
    const std::size_t size = text.size();
    // Reaches up to size + 2, so the search also has to cope with an end beyond the text and still
    // return that end plus one.
    const std::size_t end = next(static_cast<std::uint32_t>(size + 3));
    // Drawn independently of end and limit, so it may lie at or past either of them, where nothing
    // can be found.
    const std::size_t pos = next(static_cast<std::uint32_t>(size + 2));
    const std::size_t limit = next(static_cast<std::uint32_t>(size + 3));
    // About one round in four uses the fixed 99, which lies outside all shorter texts, so that
    // only delimiters admit a word there. The others pick a place from 0 to size.
    const std::size_t lineStart = next(4) == 0 ? 99 : next(static_cast<std::uint32_t>(size + 1));
    const bool bracket = next(2) == 1;
    SCOPED_TRACE(::testing::Message() << "'" << text << "' pos " << pos << " limit " << limit << " end " << end
                                      << " line start " << lineStart << (bracket ? " bracket" : ""));
    std::optional<std::size_t> expectedDelimiter;
    // Differs on purpose from the empty expectedDelimiter, so a search that leaves the old 7 in
    // place fails the comparison below.
    std::optional<std::size_t> delimiter = 7;
    const std::size_t expected = referenceFind(text, pos, limit, end, lineStart, expectedDelimiter, bracket);
    // Fatal checks stop at the first differing round, whose trace holds the text and all the
    // bounds, rather than repeating one fault over many rounds.
    ASSERT_EQ(findStandardNumber(text, pos, limit, end, lineStart, delimiter, bracket), expected);
    ASSERT_EQ(delimiter, expectedDelimiter);
  }
}

TEST(StandardNumbers, EveryWordIsFoundWhereverItStandsInARunOfText) {
  // Behind lower-case text, bytes of 0x80 and over or the bytes next to 'A' and 'U', at
  // every place of the runs the search passes over.
  for (const std::string_view before : {"x", "\xC1", "@", "V"}) {
    for (const StandardAcronym& acronym : StandardAcronyms) {
      // Each filler is a single byte, so the 18 offsets put the word at each position from 1 to
      // 18.
      for (std::size_t offset = 0; offset < 18; ++offset) {
        std::string text;
        for (std::size_t i = 0; i < offset; ++i) text += before;
        // The blank in front is the delimiter that admits the word. The rest holds no upper-case
        // letter, so no second acronym follows.
        text += std::string(" ") + acronym.word + " 12 and the rest in lower case";
        SCOPED_TRACE(text);
        std::optional<std::size_t> delimiter;
        // With three fillers the text begins "xxx UL 12", and the word is expected at 4 with its
        // delimiter at 3. The line start of 99 lies past that position and cannot admit it.
        EXPECT_EQ(findStandardNumber(text, 0, text.size(), text.size(), 99, delimiter, false),
                  offset * before.size() + 1);
        EXPECT_EQ(delimiter.value_or(kNo), offset * before.size());
      }
    }
  }
}

// Calls the matcher directly at position 0, without the search, and pins the row numbers.
// Inserting or moving a table row shifts the numbers expected here and in the first test.
TEST(StandardNumbers, PrefixRowsInTheirOrder) {
  struct Case {
    const char* text;
    int row;  // 0: no row matches
    const char* organisation;
  };
  const Case cases[] = {
      {"CAN/CSA-A23.1", 1, "CAN/CSA"},
      {"can/csa A23.1", 2, "CAN/CSA"},
      {"CAN3/CSA-A23", 3, "CAN3/CSA"},
      {"CAN3-A23", 4, "CAN3"},
      {"CAN3 A23", 5, "CAN3"},
      {"CAN-A23", 6, "CAN"},
      {"CSA-A23", 7, "CSA"},
      {"CSA 086", 8, "CSA"},  // starred: a zero-led number
      {"CAN/CGA-B149", 9, "CAN/CGA"},
      {"CGA 1", 11, "CGA"},
      {"CAN2-51.34", 13, "CAN2"},
      {"CAN/CGSB-51.34", 14, "CAN/CGSB"},
      {"CGSB 51.34", 17, "CGSB"},
      {"CAN/ULC-S102", 18, "CAN/ULC"},
      {"CAN4-S114", 20, "CAN4"},
      {"ANSI/ASHRAE 90.1", 31, "ANSI/ASHRAE"},
      {"ANSI/AWS D1.1", 37, "ANSI/AWS"},
      {"ANSI/IEEE", 38, "ANSI/IEEE"},
      {"ANSI/NEMA MG 1", 41, "ANSI/NEMA"},
      {"ANSI/NEMAMG1", 42, "ANSI/NEMA"},
      {"ANSI/MSS SP-58", 45, "ANSI/MSS"},
      {"ANSI/UL 1", 46, "ANSI/UL"},
      {"AASHTO M31", 48, "AASHTO"},
      {"CISC/CPMA 1-73", 50, "CISC/CPMA"},
      {"NAAMM AMP 500", 53, "NAAMM"},
      {"NEMA ICS 6", 63, "NEMA"},
      {"SSPC-SP-6", 65, "SSPC"},
      {"SSPC-SP 6", 66, "SSPC"},
      {"SSPC-VIS 1", 67, "SSPC"},
      {"API RP 2", 68, "API"},
      {"API 650", 69, "API"},
      {"AWS D1.1", 71, "AWS"},
      {"MSS-SP-58", 74, "MSS"},
      {"MSS SP-58", 75, "MSS"},
      {"ULC/ORD C199", 76, "ULC"},
      {"ULC-S102", 77, "ULC"},
      {"AA 6061", 79, "AA"},
      {"UL 94", 80, "UL"},
      {"OTHR A1", 81, "OTHR"},
      {"ULC 086", 0, ""},  // not starred: a zero-led number is no number
      {"CSA", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string_view text = c.text;
    // Starts at -1 so that the comparison below also proves that a failed match stores 0: for
    // "CSA" alone the matcher must return 0 and set row to 0.
    int row = -1;
    EXPECT_EQ(matchStandardPrefix(row, text, 0, text.size()), c.row == 0 ? 0 : 1);
    EXPECT_EQ(row, c.row);
    // Row 0 has no table entry; row - 1 would turn into a huge index after the cast.
    if (c.row > 0) {
      // Rows count from 1 and the table from 0, so row 8 reads entry 7. The comparison is by text,
      // not by pointer.
      EXPECT_STREQ(StandardPrefixTable[static_cast<std::size_t>(row - 1)].organisation, c.organisation);
    }
  }
}

}  // namespace
}  // namespace zeq
