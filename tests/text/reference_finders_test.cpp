// Finding cited section numbers (with their bracket, "section" word and title) and cited
// standards in one element text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/reference_finders.hpp"

namespace zeq {
namespace {

// A search over a copy of the text in a buffer of its own size, so that AddressSanitizer
// sees any read before its first or after its last byte.
struct Search {
  // Tells found from not found and nothing more: the buffer it points into is freed when
  // searchReference returns, so it must not be dereferenced afterwards.
  const char* found = nullptr;
  std::size_t offset = 0;  // of `found` in the text
  ReferenceMatch match;
  std::string title;
  // Goes in as the last position to search and comes back as the position from which the next
  // search should start.
  int end = 0;
};

// Positions are one-based, and the default end of 9999 lies past every text used here, so the
// whole text is searched.
Search searchReference(std::string_view text, int start = 1, int end = 9999) {
  auto buffer = std::make_unique<char[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer.get());
  const std::string_view view(buffer.get(), text.size());
  Search s;
  s.end = end;
  s.found = findReferenceID(view, s.title, start, &s.end, &s.match);
  // The offset has to be taken here, while the buffer is still alive; tests then work with the
  // offset instead of the pointer.
  if (s.found) s.offset = static_cast<std::size_t>(s.found - view.data());
  return s;
}

TEST(FindReferenceID, NumbersAndTheirContext) {
  struct Case {
    const char* what;
    std::string text;
    bool found;
    // The defaults let a row that expects no match stop after `found`; the fields from here on are
    // not compared for it.
    int position = 0;
    int length = 0;
    // In these rows the kind goes with the length: 1 with 5 characters, 3 with 8, 4 with 11 and 5
    // with 14.
    int refKind = 0;
    int bracketState = 0;
    int sectionWord = 0;
    std::string title = "";
    // Counts characters of the raw text, not of `title`. "Example<br>Title" gives 7 + 4 + 5 = 16,
    // while the title itself has a blank for the join and is 13 long.
    int titleLength = 0;
  };
  // Kept as a string of its own because a hex escape takes in every hex digit after it: written in
  // one literal, "\xB033" would swallow the 33.
  const std::string hb = "\xB0";
  const Case cases[] = {
      {"a spaced number with the word and a title", "Section 01 33 00 - Example Title.", true, 9, 8, 3, 0, 1,
       "Example Title.", 14},
      {"'[' before the word, the title closes the bracket", "[Section 01 33 00 - Title]", true, 10, 8, 3, 1, 1, "Title",
       5},
      {"']' and '-' after the number: no closing bracket follows", "[Section 01 33 00] - Title", true, 10, 8, 3, 2, 1},
      {"']' and no '-' after the number", "[Section 01 33 00] Title", true, 10, 8, 3, 3, 1},
      {"'[' right before the number, after the word", "Section [01 33 00] Title", true, 10, 8, 3, 5, 1},
      {"'[' after the number", "Section 01 33 00 [Title] more", true, 9, 8, 3, 7, 1, "Title", 5},
      {"a bare number", "01 33 00 - Title", true, 1, 8, 3, 0, 0, "Title", 5},
      {"the word in capitals, hard spaces in the number", "SECTION 01" + hb + "33" + hb + "00 - T", true, 9, 8, 3, 0, 1,
       "T", 1},
      {"a spaced number at the very end is not found", "see Section 01 33 00", false},
      {"a five-digit number at the very end is found", "see Section 01330", true, 13, 5, 1, 0, 1},
      {"division 17 is not found", "see Section 17300 here", false},
      {"the spaced form needs only a first digit 0-4", "see Section 23 05 00 here", true, 13, 8, 3, 0, 1, "here", 4},
      {"a first digit of 5 is not found", "see Section 53 00 00 here", false},
      {"a lettered number after a blank", "see A1234 here", true, 5, 5, 1, 0, 0, "here", 4},
      {"a lettered number inside a word is not found", "see XA1234 here", false},
      {"a lettered number after '<br>'", "x<br>A1234 here", true, 6, 5, 1, 0, 0, "here", 4},
      {"an extended number of 14", "see 01 33 00.01.02 here", true, 5, 14, 5, 0, 0, "here", 4},
      {"an extended number in brackets with text after it", "see [01 33 00.01] more", false},
      {"an extended number in brackets at the very end", "see [01 33 00.01]", true, 6, 11, 4, 5, 0},
      {"']' ends a number of 8", "see [01 33 00] more", true, 6, 8, 3, 5, 0},
      {"digits glued to a word are no number", "see x01 33 00 here", false},
      {"a run of 5-9 digits is skipped whole, then a number", "see 99901 or Section 01 11 00 x", true, 22, 8, 3, 0, 1,
       "x", 1},
      {"no title when another number follows", "Section 01 33 00 01 34 00 x", true, 9, 8, 3, 0, 1},
      {"a lettered number after the number is title text", "Section 01 33 00 A1234 x", true, 9, 8, 3, 0, 1, "A1234 x",
       7},
      {"a title across a line join", "Section 01 33 00 - Example<br>Title", true, 9, 8, 3, 0, 1, "Example Title", 16},
      {"a bracket closed at once leaves no title", "[Section 01 33 00 - ]", true, 10, 8, 3, 1, 1},
      {"nested brackets in the title", "[Section 01 33 00 - A [B] C] x", true, 10, 8, 3, 1, 1, "A [B] C", 7},
      {"no digit at all", "Section title only", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Search s = searchReference(c.text);
    // A wrong result here ends the whole test, so the rows after it do not run; the checks below
    // would have no match to look at.
    ASSERT_EQ(s.found != nullptr, c.found);
    if (!c.found) continue;
    // The pointer and the reported position must agree: offset 8 in "Section 01 33 00" is position
    // 9.
    EXPECT_EQ(s.offset + 1, static_cast<std::size_t>(c.position));
    EXPECT_EQ(s.match.position, c.position);
    EXPECT_EQ(s.match.length, c.length);
    EXPECT_EQ(s.match.refKind, c.refKind);
    EXPECT_EQ(s.match.bracketState, c.bracketState);
    EXPECT_EQ(s.match.sectionWord, c.sectionWord);
    EXPECT_EQ(s.title, c.title);
    EXPECT_EQ(s.match.titleLength, c.titleLength);
    // The next search starts before the title: never before the number's last character.
    EXPECT_GE(s.end, c.position + c.length - 1);
    // With a title, the end is exactly the character before it. In the first row the title starts
    // at 20, so the next search starts at 19 and covers the whole title.
    if (c.titleLength > 0) {
      EXPECT_EQ(s.end, s.match.titlePosition - 1);
    }
  }
}

// The backward look for "[" and "section" stays inside the text however little of it
// stands before a number 8-10 characters in.
TEST(FindReferenceID, BackwardContextNeverReadsBeforeTheText) {
  struct Case {
    const char* what;
    std::string text;
    // 4 and 5 both mean a '[' with no "section" word in front of it; in these rows 5 has a ']'
    // right after the number and 4 has none.
    int bracketState;
    int sectionWord;
  };
  // "Section " takes 8 characters, so 8 in is the first place where the whole word fits before the
  // number. The other rows put less, or something else, into that space.
  const Case cases[] = {
      {"8 in: blanks and '[' back to the first byte", "[   [   01 33 00 - T", 4, 0},
      {"9 in: '[' first, then blanks", "[       [01 33 00 - T", 4, 0},
      {"10 in: blanks only", "          01 33 00 - T", 0, 0},
      {"8 in: line joins only", "<br><br>01 33 00 - T", 0, 0},
      {"10 in: a word too short for \"section\"", "ction [   01 33 00 - T", 4, 0},
      {"8 in: the word exactly at the start", "Section 01 33 00 - T", 0, 1},
      {"within the first 8: only a '[' right before counts", "Sect [01 33 00] T", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Search s = searchReference(c.text);
    // Every row holds a valid number, so a miss is a failure in itself.
    ASSERT_NE(s.found, nullptr);
    EXPECT_EQ(s.match.bracketState, c.bracketState);
    EXPECT_EQ(s.match.sectionWord, c.sectionWord);
  }
}

TEST(FindReferenceID, SearchRangeLimits) {
  struct Case {
    const char* what;
    std::string text;
    int start;
    // Inclusive: in "Section 01330 more" the digits take positions 9 to 13, so 12 cuts the last
    // one off and 13 lets the number through.
    int end;
    bool found;
    int position = 0;
  };
  const Case cases[] = {
      {"the end limit cuts a five-digit number", "Section 01330 more", 1, 12, false},
      {"a number ending at the limit ends properly", "Section 01330 more", 1, 13, true, 9},
      {"a limit past the text is the text's end", "Section 01330", 1, 9999, true, 9},
      {"a start inside the number finds no shorter one", "Section 01330 more", 10, 9999, false},
      {"a start past the text", "Section 01330", 40, 9999, false},
      {"a start before 1 reads as 1", "Section 01330 x", -5, 9999, true, 9},
      {"a later start finds the later number", "A1234 and B5678 x", 2, 9999, true, 11},
      {"an empty range", "Section 01330", 5, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Search s = searchReference(c.text, c.start, c.end);
    ASSERT_EQ(s.found != nullptr, c.found);
    if (c.found) {
      EXPECT_EQ(s.match.position, c.position);
    }
  }
}

// Walks a text the way a caller does, feeding each end position back in as the next start. The
// first number is at 9 and its title at 18, so the second search starts at 17 and finds the number
// at 30; the third starts at 40 and finds nothing.
TEST(FindReferenceID, TheEndPositionLeadsTheNextSearchIntoTheTitle) {
  // The first citation's title holds the second citation.
  const std::string text = "Section 01 33 00 and Section 01 34 00 - Other";
  std::vector<int> positions;
  std::vector<std::string> titles;
  int start = 1;
  for (;;) {
    std::string title;
    ReferenceMatch m;
    // Set anew on each turn because the call overwrites it; left at 17 from the first turn, it
    // would stop the second search before the number at 30.
    int end = 9999;
    if (!findReferenceID(text, title, start, &end, &m)) break;
    positions.push_back(m.position);
    titles.push_back(title);
    // Without progress the loop would find the same number forever, so this stops the test
    // instead.
    ASSERT_GT(end, start);
    start = end;
  }
  EXPECT_EQ(positions, (std::vector<int>{9, 30}));
  EXPECT_EQ(titles, (std::vector<std::string>{"and Section 01 34 00 - Other", "Other"}));
}

TEST(FindReferenceID, TitlesAreCutAt140) {
  // The lead is 8 + 8 + 3 = 19 characters, which puts the title at position 20. The 200 letters
  // exceed the limit, and both the title and its reported length must be cut.
  const std::string text = "Section 01 33 00 - " + std::string(200, 'x');
  const Search s = searchReference(text);
  ASSERT_NE(s.found, nullptr);
  EXPECT_EQ(s.match.titleLength, 140);
  EXPECT_EQ(s.title, std::string(140, 'x'));
  EXPECT_EQ(s.match.titlePosition, 20);
}

TEST(FindReferenceID, NullOutputsAreAllowed) {
  std::string title;
  const std::string text = "Section 01330 x";
  // The title is passed by reference, so it is still filled when neither the end nor the match is
  // wanted.
  EXPECT_NE(findReferenceID(text, title, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(title, "x");
}

TEST(ScanReferenceNumber, RejectedDigitRunsAreSkippedWhole) {
  struct Case {
    const char* what;
    std::string range;
    // Zero-based, unlike the positions above, and set on the first digit; for a lettered number
    // that is one past the letter.
    int index;
    bool accepted;
    // A lower bound: the index just past the digits, such as 2 + 5 = 7 for "ab01330 x". Stopping
    // sooner would let the tail of a rejected run be tried as a number.
    int stoppedAtLeast;  // the scan moves at least here
  };
  const Case cases[] = {
      {"a run of 5-9", "56789 x", 0, false, 5},
      {"a run glued to a word", "ab01330 x", 2, false, 7},
      {"division 17", "17300 x", 0, false, 5},
      {"a five-digit number", "01330 x", 0, true, 5},
      {"a lettered number: the result is the letter", "A1234 x", 1, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy, since the scan moves it forward and the starting index is still needed for the
    // expected pointer.
    int index = c.index;
    const char* at = scanReferenceNumber(c.range, index);
    EXPECT_EQ(at != nullptr, c.accepted);
    if (at) {
      EXPECT_EQ(at, c.range.data() + (c.range[0] == 'A' ? 0 : c.index));
    }
    EXPECT_GE(index, c.stoppedAtLeast);
  }
}

TEST(FindStandardInText, StandardsAndPrefixesWithoutANumber) {
  struct Case {
    const char* what;
    std::string text;
    // One-based. Starting at 6 in the nine characters of "xx CSA A1" leaves 4, too few for a
    // match.
    int start;
    bool found;
    int position = 0;
    int length = 0;
  };
  const Case cases[] = {
      {"a standard after a blank", "to CSA A23.1, clause 4", 1, true, 4, 9},
      {"a prefix without a measurable number is passed over", "ASTM , then CSA A23.1", 1, true, 13, 9},
      {"two such prefixes, then a standard", "UL , UL , then UL 723", 1, true, 16, 6},
      {"a prefix inside a word is no standard", "xASTM C150", 1, false},
      {"a prefix alone", "see ASTM", 1, false},
      {"the search starts at its start", "CSA A1 and ULC S102 x", 2, true, 12, 8},
      {"fewer than 5 characters left", "xx CSA A1", 6, false},
      {"an empty text", "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandardMatch m;
    // Can be const because this search only reads its limit, whereas findReferenceID writes the
    // next start back through its pointer.
    const int end = 9999;
    const char* at = findStandardInText(c.text, c.start, &end, &m);
    ASSERT_EQ(at != nullptr, c.found);
    if (!c.found) continue;
    EXPECT_EQ(at, c.text.data() + c.position - 1);
    EXPECT_EQ(m.position, c.position);
    EXPECT_EQ(m.length, c.length);
    // Checks that some prefix was recorded, not which one.
    EXPECT_GE(m.prefixIndex, 1);
  }
}

TEST(FindStandardInText, TheEndLimitBoundsTheNumber) {
  const std::string text = "see CSA A23.1 and more";
  StandardMatch m;
  // The standard covers positions 5 to 13, so this limit falls inside its number. It must still be
  // found, but cut short: from position 5, at most 6 characters fit.
  const int end = 10;  // "see CSA A2"
  ASSERT_NE(findStandardInText(text, 1, &end, &m), nullptr);
  EXPECT_EQ(m.position, 5);
  EXPECT_LE(m.position - 1 + m.length, end);
}

}  // namespace
}  // namespace zeq
