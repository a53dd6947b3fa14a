/*
 * Exercises the text pieces that the model and its output rest on: rows of cells pairing a
 * character with an attribute byte, the stack that supplies those attributes, the owning string,
 * insertion into a bounded buffer and the hand-over of a text to a line sink. The cell helpers
 * work on spans, cut their counts to the space given and return how many cells they handled, so
 * that calls can be chained. The attribute stack has a fixed depth and has to stay balanced even
 * when pushes are refused. Many of the cases sit exactly on a limit.
 */
#include "model/text_cells.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/print_sinks.hpp"
#include "platform/trace/trace.hpp"

namespace {

using zeq::AttributeStack;
using zeq::TextAtr;
using zeq::UString;

std::vector<TextAtr> cellsOf(std::string_view text, std::uint8_t attribute) {
  std::vector<TextAtr> cells;
  // The cast to an unsigned byte keeps characters above 0x7F, such as 0xB6, as the same byte value
  // in the cell.
  for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), attribute});
  return cells;
}

TEST(CellHelpers, CountsOfZeroOrLessWriteNothingAndStayAtTheStart) {
  // Negative counts are included because, converted unchecked to an unsigned size, they would
  // become huge.
  for (int n : {0, -1, -100}) {
    std::vector<TextAtr> row(4, TextAtr{'x', 0x11});
    const std::vector<TextAtr> before = row;
    EXPECT_EQ(zeq::packTextAtr(row, "abcd", 0x70, n), 0u) << n;
    EXPECT_EQ(zeq::fillTextAtr(row, '-', 0x70, n), 0u) << n;
    EXPECT_EQ(zeq::replaceTextAtrChar(row, 'x', 'y', n), 0u) << n;
    EXPECT_EQ(zeq::copyTextAtr(row, cellsOf("zzzz", 1), n), 0u) << n;
    EXPECT_EQ(row, before) << n;
  }
}

TEST(CellHelpers, PackAndFillReturnThePositionAfterTheLastCell) {
  std::vector<TextAtr> row(6, TextAtr{' ', 0x70});
  std::size_t at = zeq::packTextAtr(row, "AB", 0x10, 2);
  // The position returned by the first call is the offset for the second, and the sum is the end
  // of the written part: 2 + 3 = 5.
  at += zeq::fillTextAtr(std::span(row).subspan(at), '.', 0x80, 3);
  EXPECT_EQ(at, 5u);
  EXPECT_EQ(row, (std::vector<TextAtr>{{'A', 0x10}, {'B', 0x10}, {'.', 0x80}, {'.', 0x80}, {'.', 0x80}, {' ', 0x70}}));
}

TEST(CellHelpers, CountsAreCutToTheRowsGiven) {
  std::vector<TextAtr> row(3, TextAtr{' ', 0x70});
  EXPECT_EQ(zeq::packTextAtr(row, "ABCDEFG", 0x10, 7), 3u);
  // The smallest of the row, the characters and the count decides. Here two characters end the
  // copy although the row and the count would allow three.
  EXPECT_EQ(zeq::packTextAtr(row, "AB", 0x10, 3), 2u);  // the characters run out first
  EXPECT_EQ(zeq::fillTextAtr(row, '*', 0x10, 10), 3u);
  std::string text;
  zeq::getTextFromAtr(text, row, 99);
  EXPECT_EQ(text, "***");
}

TEST(CellHelpers, ReplaceChangesOnlyTheCharacterHalfOfTheFirstNCells) {
  // The literal is split because "b" is a hex digit and would otherwise be taken into the escape
  // before it.
  auto row = cellsOf("a\x0e" "b\x0e", 0x20);
  row[3].attribute = 0x60;
  EXPECT_EQ(zeq::replaceTextAtrChar(row, zeq::text_char::kFieldSeparator, ' ', 2), 2u);
  // The separator in the fourth cell lies past the count of 2 and stays. The replaced second cell
  // keeps its attribute 0x20.
  EXPECT_EQ(row, (std::vector<TextAtr>{{'a', 0x20}, {' ', 0x20}, {'b', 0x20}, {0x0e, 0x60}}));
}

TEST(CellHelpers, CopyMovesCellsEvenWithinOneRow) {
  auto row = cellsOf("abcdef", 0x10);
  // Source and target overlap. A simple front-to-back copy would read cells it had already
  // overwritten and give "ababab".
  EXPECT_EQ(zeq::copyTextAtr(std::span(row).subspan(2), row, 4), 4u);
  std::string text;
  zeq::getTextFromAtr(text, row, 6);
  EXPECT_EQ(text, "ababcd");
}

TEST(CellHelpers, TextComesOutWithControlCharactersUnchanged) {
  const auto row = cellsOf("A\xB6" "B\xFA" "C\xB0\xB7", 0x80);
  std::string text;
  zeq::getTextFromAtr(text, row, 7);
  EXPECT_EQ(text, "A\xB6" "B\xFA" "C\xB0\xB7");

  std::string chars, attrs;
  EXPECT_EQ(zeq::getTextAndAttrFromAtr(chars, attrs, row, 3), 3u);
  EXPECT_EQ(chars, "A\xB6" "B");
  EXPECT_EQ(attrs, std::string(3, '\x80'));
}

TEST(CellHelpers, CopiesIntoStorageWriteNoTerminator) {
  const auto row = cellsOf("XYZ", 0x40);
  std::string chars = "......";
  std::string attrs = "......";
  EXPECT_EQ(zeq::copyTextFromAtr(std::span(chars).subspan(1), row, 2), 2u);
  // The dots after "XY" are still there, which shows that no terminating zero was written behind
  // the copied characters.
  EXPECT_EQ(chars, ".XY...");
  EXPECT_EQ(zeq::copyTextAndAttrFromAtr(std::span(chars).subspan(3), std::span(attrs).subspan(3), row, 3), 3u);
  EXPECT_EQ(chars, ".XYXYZ");
  EXPECT_EQ(attrs, "...@@@");
}

TEST(AttributeStackTest, PushAddsBitsToTheTopAndPopRestoresIt) {
  AttributeStack stack;
  stack.push(0x80);
  // The new bits are combined with the top entry: the base 0x10 with 0x80 gives 0x90, and adding
  // 0x40 gives 0xD0.
  EXPECT_EQ(stack.top(), 0x90);
  stack.push(0x40);
  EXPECT_EQ(stack.top(), 0xD0);
  stack.pop();
  EXPECT_EQ(stack.top(), 0x90);
  stack.pop();
  EXPECT_EQ(stack.top(), 0x10);
  EXPECT_EQ(stack.index(), 0);
}

TEST(AttributeStackTest, TheTwentiethPushIsRefusedAndThePopsStayBalanced) {
  zeq::trace::Capture capture;
  AttributeStack stack;
  // Nineteen pushes fill the entries above the base. Only the last adds a bit, so the top is 0x11
  // while the entry below it is still 0x10.
  for (int i = 0; i < 19; ++i) stack.push(static_cast<std::uint8_t>(i == 18 ? 0x01 : 0x00));
  ASSERT_EQ(stack.index(), 19);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(stack.top(), 0x11);

  stack.push(0x80);  // the 20th
  EXPECT_EQ(stack.index(), 19);
  // The entry below (0x10) with the element's bits, not the old top with them.
  EXPECT_EQ(stack.top(), 0x90);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_THAT(capture.lines()[0], ::testing::HasSubstr("TEXTATR OVERFLOW!"));

  stack.push(0x40);  // and a 21st inside it
  EXPECT_EQ(stack.index(), 19);
  // Again built from the entry below, 0x10 with 0x40, so the bits of the 20th push are not carried
  // into it.
  EXPECT_EQ(stack.top(), 0x50);
  EXPECT_EQ(capture.lines().size(), 2u);

  stack.pop();  // the 21st
  stack.pop();  // the 20th
  // Refused pushes are counted, and their pops use up that count before any entry is removed.
  // Otherwise the enclosing elements would lose their attributes two pops too early.
  EXPECT_EQ(stack.index(), 19);
  stack.pop();  // the 19th, which did take its entry
  EXPECT_EQ(stack.index(), 18);
  for (int i = 0; i < 18; ++i) stack.pop();
  EXPECT_EQ(stack.index(), 0);
  EXPECT_EQ(stack.top(), 0x10);
}

TEST(AttributeStackTest, ResetStartsAgainFromThePlainBase) {
  AttributeStack stack;
  // Nineteen of these pushes are taken and six refused, so the reset has both an index and a count
  // of refusals to clear.
  for (int i = 0; i < 25; ++i) stack.push(0x80);
  stack.reset();
  EXPECT_EQ(stack.index(), 0);
  EXPECT_EQ(stack.top(), 0x10);
  stack.push(0x40);
  stack.pop();
  EXPECT_EQ(stack.index(), 0);  // no refused push is remembered from before the reset
  stack.pop();                  // a stray pop keeps the base
  EXPECT_EQ(stack.top(), 0x10);
}

TEST(UStringTest, SizeCountsTheTerminator) {
  EXPECT_EQ(UString().size(), 1);
  // A null pointer is accepted and gives an empty text, whose size is 1 for the terminator.
  EXPECT_EQ(UString(static_cast<const char*>(nullptr)).size(), 1);
  EXPECT_EQ(UString("abc").size(), 4);
  // The length comes from the view, so a zero byte inside the text counts like any other: three
  // bytes and the terminator.
  EXPECT_EQ(UString(std::string_view("a\0b", 3)).size(), 4);
}

TEST(UStringTest, EqualityAndOrder) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
    bool less;
  };
  const Case cases[] = {
      {"ab", "ab", true, false},     {"ab", "abc", false, true},  // a text is less than a longer one it begins
      {"abc", "ab", false, false},   {"ab", "ac", false, true},
      {"a\xB0", "aB", false, false},  // unsigned: 0xB0 is above every letter
      {"aB", "a\xB0", false, true},  {"", "", true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UString(c.a).isEqual(UString(c.b)), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(UString(c.a).isLess(UString(c.b)), c.less) << c.a << " / " << c.b;
  }
}

TEST(UStringTest, CopiesOwnTheirText) {
  UString original("title");
  UString copy(original);
  // getBuffer() gives access to the stored text itself, so this write would change the original
  // too if the copy shared its storage.
  copy.getBuffer()[0] = 'T';
  EXPECT_EQ(original.getString(), "title");
  UString assigned;
  assigned.assign(original);
  assigned.getBuffer() += "s";
  EXPECT_EQ(original.getString(), "title");
  EXPECT_EQ(assigned.size(), 7);
  // Assigning a string to itself must not lose its text.
  assigned.assign(assigned);
  EXPECT_EQ(assigned.getString(), "titles");
}

TEST(UStringTest, Trim) {
  struct Case {
    const char* text;
    bool leading, collapse, trailing;
    // The character removed at the two ends. Collapsing ignores it and works on blanks.
    char ch;
    const char* expected;
    // 1 when the text was changed, 0 when there was nothing to remove.
    int result;
  };
  const Case cases[] = {
      {"  a  b  ", true, false, true, ' ', "a  b", 1},
      {"  a  b  ", true, true, true, ' ', "a b", 1},
      {"  a  b  ", false, true, false, ' ', " a b ", 1},
      {"..a  b..", true, true, false, '.', "a b..", 1},  // collapse works on blanks only
      {"..a..b..", false, true, true, '.', "..a..b", 1},
      {"a b", true, true, true, ' ', "a b", 0},
      {"", true, true, true, ' ', "", 0},
      {"    ", true, false, false, ' ', "", 1},
  };
  for (const auto& c : cases) {
    UString s(c.text);
    EXPECT_EQ(s.trim(c.leading, c.collapse, c.trailing, c.ch), c.result) << c.text;
    EXPECT_EQ(s.getString(), c.expected) << c.text;
    EXPECT_EQ(s.size(), static_cast<int>(std::string(c.expected).size()) + 1);
  }
}

TEST(InsertTextAt, InsertsAppendsOrRefuses) {
  struct Case {
    const char* buffer;
    const char* text;
    int position;
    // Counts the terminator too: 7 bytes plus 2 inserted plus 1 fill a capacity of 10, while 8
    // bytes would need 11 and are refused, leaving the buffer unchanged.
    int capacity;
    int result;
    const char* expected;
  };
  const Case cases[] = {
      {"abef", "cd", 2, 10, 1, "abcdef"},
      {"abc", "de", 3, 10, 1, "abcde"},  // at the text's length: appends
      {"abc", "de", 7, 10, 1, "abcde"},  // past it: appends too
      {"abc", "de", 9, 10, 0, "abc"},    // capacity - 1
      {"abc", "de", 12, 10, 0, "abc"},
      {"abc", "de", -1, 10, 0, "abc"},
      {"abcdefg", "xy", 1, 10, 1, "axybcdefg"},  // 9 bytes and the terminator fill it exactly
      {"abcdefgh", "xy", 1, 10, 0, "abcdefgh"},  // one more would not fit
      {"", "", 0, 1, 0, ""},
  };
  for (const auto& c : cases) {
    std::string buffer = c.buffer;
    EXPECT_EQ(zeq::insertTextAt(buffer, c.text, c.position, c.capacity), c.result) << c.buffer << " @" << c.position;
    EXPECT_EQ(buffer, c.expected) << c.buffer << " @" << c.position;
  }
}

class RecordingLineSink final : public zeq::ExportLineSink {
 public:
  struct Call {
    bool hasInfo;
    // Holds an owned copy, since the view passed to line() need not outlive the call, and keeps an
    // absent text apart from an empty one.
    std::optional<std::string> text;
    int end;
  };
  int line(const zeq::LineInfo* info, std::optional<std::string_view> text, int endOfLine) override {
    calls.push_back({info != nullptr, text ? std::optional<std::string>(*text) : std::nullopt, endOfLine});
    // An arbitrary value that lets the test see that printRaw returns the sink's own result.
    return 7;
  }
  std::vector<Call> calls;
};

TEST(TextNode, PrintRawHandsTheTextToTheLineSink) {
  RecordingLineSink sink;
  zeq::Text text("Concrete");
  EXPECT_EQ(text.printRaw(sink), 7);
  ASSERT_EQ(sink.calls.size(), 1u);
  EXPECT_FALSE(sink.calls[0].hasInfo);
  EXPECT_EQ(sink.calls[0].text, "Concrete");
  EXPECT_EQ(sink.calls[0].end, 0);
}

}  // namespace
