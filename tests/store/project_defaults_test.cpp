/*
 * Pins down how project default settings travel between a registry section, or a fetched database
 * row, and a ProjectHeader. Reads go through a source object into readProjectDefaults, which edits
 * the header in place and returns a bit set of the columns it accepted; writes go through
 * storeProjectDefaults, which sets some values and deletes others. The fixture keeps the registry
 * in memory, so a test puts values, reads a header and compares whole byte images or single
 * fields. The slot fixture then adds a project store and drives the same conversions through SYSIO
 * by slot number, including the settings-changed word and the dirty mark.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch.hpp"
#include "fake_environment.hpp"
#include "platform/registry/registry.hpp"
#include "store/project_defaults.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"

namespace {

using zeq::charflag::kJustify;
using zeq::charflag::kOwnFace;
using zeq::charflag::kOwnJustify;
using zeq::charflag::kOwnSize;
using zeq::charflag::kOwnTabs;
using zeq::charflag::kOwnWidth;
using zeq::charflag::kSet;
using zeq::ProjectHeader;
using zeq::SYSIO;
namespace pdcol = zeq::pdcol;

// The put and stored helpers share this one section, so it has to be the section the code under
// test uses; with another name the reads would find no values and the store tests would look in
// the wrong place.
constexpr const char* kSection = "Settings\\Project";

// Keeps one entry per notice in order of arrival. Only a warning keeps its real text; the other
// two kinds leave a fixed tag, which is enough for a test that expects the list to be empty.
class RecordingNotices final : public zeq::UserNotices {
 public:
  void information(int, const std::vector<std::string>&) override { texts.push_back("information"); }
  void warning(const std::string& text, const std::string&, zeq::NoticeIcon) override { texts.push_back(text); }
  void fileError(const std::string&, int) override { texts.push_back("file error"); }
  std::vector<std::string> texts;
};

// "%3.3d" numbers joined by ",", assembled by hand for the expected texts.
std::string triples(const std::vector<int>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The format pads to three digits but does not cut, so 256 and 1000 come out in full. Eight
    // bytes hold seven characters and the terminator; a longer number would be shortened by
    // snprintf rather than overrun the buffer.
    char b[8];
    std::snprintf(b, sizeof b, "%03d", values[i]);
    if (i) out += ",";
    out += b;
  }
  return out;
}

// A settings store over a per-user root kept in memory (its batch stays open, so nothing
// reaches the disk).
class ProjectDefaultsTest : public ::testing::Test {
 protected:
  // The batch is opened in the constructor body, once the store exists and before a test can put a
  // value. The same store object is handed to SYSIO, so what a test sets is visible to the code
  // under test without a commit.
  ProjectDefaultsTest() : user(dir / "registry", true), sysio(user, nullptr, notices, env) { user.beginBatch(); }

  // Returns void because a fatal gtest assertion needs that. A failure here leaves only this
  // helper, not the calling test, which then goes on without the value.
  void putInt(const std::string& name, std::uint32_t v) {
    zeq::registry::Value value;
    value.type = zeq::registry::Type::Dword;
    value.dword = v;
    ASSERT_EQ(user.set(kSection, name, value), 0);
  }
  void putText(const std::string& name, const std::string& s) {
    zeq::registry::Value value;
    value.type = zeq::registry::Type::String;
    value.text = s;
    ASSERT_EQ(user.set(kSection, name, value), 0);
  }
  // A missing value and a value of another type both come back as nullopt, so one comparison such
  // as storedInt(name) == 0u proves presence, type and number together. To prove that a value was
  // deleted, the tests ask the store directly instead, since nullopt would also fit a text value.
  std::optional<std::uint32_t> storedInt(const std::string& name) const {
    auto v = user.get(kSection, name);
    if (!v || v->type != zeq::registry::Type::Dword) return std::nullopt;
    return v->dword;
  }
  std::optional<std::string> storedText(const std::string& name) const {
    auto v = user.get(kSection, name);
    if (!v || v->type != zeq::registry::Type::String) return std::nullopt;
    return v->text;
  }

  // Builds a new source for each read, so a test may change values between two calls. The header
  // is updated in place: what the values do not cover keeps what the caller put there, which is
  // why most loops start from a fresh header.
  zeq::ProjectDefaultColumnSet readFromRegistry(ProjectHeader& h) {
    zeq::RegistryProjectDefaults source(sysio);
    return zeq::readProjectDefaults(h, source);
  }

  // Declaration order matters here. Members are built from top to bottom: the registry store needs
  // the directory, and SYSIO takes the store, the notices and the environment by name in the
  // constructor's initialiser list. Moving sysio up would hand it objects that are not built yet.
  zeq::testing_support::ScratchDir dir;
  zeq::testing_support::FakeEnvironment env;
  RecordingNotices notices;
  zeq::registry::Store user;
  SYSIO sysio;
};

// A header whose format carries every own-setting bit and the justification.
ProjectHeader headerWithAllFormatBits() {
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  // Starting with each bit set makes a cleared bit visible. From the defaults alone, a read that
  // failed to clear an own-setting bit could pass unnoticed.
  h.defaultFormat.flags = kSet | kJustify | kOwnJustify | kOwnWidth | kOwnFace | kOwnSize | kOwnTabs;
  return h;
}

// Reading an empty section is not a no-op: an own-setting bit says that a value backs the setting,
// so without values bits 2 to 6 go. Comparing the whole byte image also proves that no other field
// moved.
TEST_F(ProjectDefaultsTest, NoValuesClearOnlyTheOwnSettingBits) {
  ProjectHeader h = headerWithAllFormatBits();
  ProjectHeader expected = h;
  expected.defaultFormat.flags = kSet | kJustify;  // bits 2-6 cleared, bit 1 kept
  auto taken = readFromRegistry(h);
  EXPECT_EQ(h.toBytes(), expected.toBytes());
  EXPECT_TRUE(taken.none());
}

// The mask in [ProjectSFFlags] says which format settings the values may set.
TEST_F(ProjectDefaultsTest, FormatFlagsMaskSelectsTheSettings) {
  // Zero is chosen so that applying the value shows: it turns kJustify off. With mask 0x0C (bits 2
  // and 3) the justification and the width are taken, so kJustify vanishes, kOwnJustify stays and
  // the width becomes 700, while face and size keep their built-in values and lose their bits.
  putInt("ProjectSFJust", 0);
  putInt("ProjectSFDocWidth", 700);
  putText("ProjectSFDefFont", "Arial");
  putInt("ProjectSFDefFontSize", 12);
  struct Case {
    std::uint32_t mask;
    std::uint8_t flags;
    std::uint16_t width;
    const char* face;
    std::uint8_t size;
  } cases[] = {
      // 0: none applies, bits 3-6 cleared, the justification bits 1 and 2 untouched.
      {0, kSet | kJustify | kOwnJustify, 660, "Courier New", 11},
      // Justification and width only.
      {0x0C, kSet | kOwnJustify | kOwnWidth, 700, "Courier New", 11},
      // Everything: the tabs are absent, so bit 6 is cleared.
      {0x7E, kSet | kOwnJustify | kOwnWidth | kOwnFace | kOwnSize, 700, "Arial", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    putInt("ProjectSFFlags", c.mask);
    // A fresh header per mask is needed because the read clears bits in place; reusing it would
    // let the outcome of mask 0 leak into the case for 0x0C.
    ProjectHeader h = headerWithAllFormatBits();
    readFromRegistry(h);
    EXPECT_EQ(h.defaultFormat.flags, c.flags);
    EXPECT_EQ(h.defaultFormat.width, c.width);
    EXPECT_EQ(h.defaultFormat.face.view(), c.face);
    EXPECT_EQ(h.defaultFormat.size, c.size);
  }
}

TEST_F(ProjectDefaultsTest, MarginsSetOnlyTheMargins) {
  // The zero-padded numbers are decimal: "025" must give 25, where an octal reading would give 21.
  // The unequal second margin shows that the order of the four is kept.
  putText("ProjectBM", "025,030,025,025");
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  ProjectHeader expected = h;
  expected.margins = {25, 30, 25, 25};
  // The read clears the own-setting bits even when the only stored value is a margin, so the
  // expected header needs this adjustment before the byte images can be compared.
  expected.defaultFormat.flags = kSet;
  auto taken = readFromRegistry(h);
  EXPECT_EQ(h.toBytes(), expected.toBytes());
  EXPECT_TRUE(taken.test(pdcol::ProjectBM));
}

// Margins are taken whole or not at all: exactly four unsigned decimal numbers, each fitting 16
// bits. The texts break this one way at a time: three numbers, five numbers, a letter, 70000 above
// 65535, an empty text, an empty field and a minus sign. None may set the column's bit.
TEST_F(ProjectDefaultsTest, MalformedMarginsAreIgnored) {
  for (const char* text :
       {"025,030,025", "025,030,025,025,025", "025,x,025,025", "70000,1,1,1", "", "1,,1,1", "-1,1,1,1"}) {
    SCOPED_TRACE(text);
    putText("ProjectBM", text);
    ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
    auto taken = readFromRegistry(h);
    EXPECT_EQ(h.margins, (std::array<std::uint16_t, 4>{25, 25, 25, 25}));
    EXPECT_FALSE(taken.test(pdcol::ProjectBM));
  }
}

TEST_F(ProjectDefaultsTest, CustomLayoutNumber) {
  ProjectHeader base = ProjectHeader::defaults(0, 0, 1);
  base.layout.selectLayout(1);
  base.layout.item[0].lastColumn = 20;  // a user's change, kept unless a layout is loaded

  putInt("ProjectHdrCustomLayout", 7);
  ProjectHeader h = base;
  readFromRegistry(h);
  // The comparison covers the whole layout, so the edited last column 20 must survive. Loading
  // built-in layout 1 again would bring back its own value, 25. Number 7 names no layout and
  // counts as absent.
  EXPECT_EQ(h.layout, base.layout);

  putInt("ProjectHdrCustomLayout", 1);  // the same number: nothing is reloaded
  h = base;
  readFromRegistry(h);
  EXPECT_EQ(h.layout, base.layout);

  putInt("ProjectHdrCustomLayout", 2);
  // Resetting from base each time keeps the steps independent; base still carries layout 1, so 2
  // is a real change and the built-in items replace the user's edit.
  h = base;
  readFromRegistry(h);
  EXPECT_EQ(h.layout.layout, 2);
  EXPECT_EQ(h.layout.items, 6);
  // Built-in layout 2: item 1 at 1-20 on line 2; item 2 at 22-72, right-justified;
  // item 6 at 1-64 on line 3.
  const zeq::HeaderLayoutItem& i1 = h.layout.item[0];
  EXPECT_EQ(i1.firstColumn, 1);
  EXPECT_EQ(i1.lastColumn, 20);
  EXPECT_EQ(i1.firstLine, 2);
  EXPECT_EQ(i1.lastLine, 2);
  EXPECT_EQ(h.layout.item[1].justification, 3);
  EXPECT_EQ(h.layout.item[1].firstColumn, 22);
  const zeq::HeaderLayoutItem& i6 = h.layout.item[5];
  // An item's code is 0x10 plus its number, so item 6 carries 0x16. The array counts from 0, which
  // puts item 6 at index 5.
  EXPECT_EQ(i6.code, 0x16);
  EXPECT_EQ(i6.firstColumn, 1);
  EXPECT_EQ(i6.lastColumn, 64);
  EXPECT_EQ(i6.firstLine, 3);
  EXPECT_EQ(i6.lastLine, 3);
}

// Numbers that would not fit their field, or would put an item outside the header's
// 10 x 160 grid, count as absent.
TEST_F(ProjectDefaultsTest, OutOfRangeNumbersAreAbsent) {
  struct Case {
    const char* name;
    std::uint32_t value;
    bool taken;
  } cases[] = {
      {"ProjectHdrCustomLines", 0, false},     {"ProjectHdrCustomLines", 11, false},
      {"ProjectHdrCustomLines", 10, true},     {"ProjectHdrCustomColumns", 0, false},
      {"ProjectHdrCustomColumns", 161, false}, {"ProjectHdrCustomColumns", 160, true},
      {"ProjectHdrCustomItems", 9, false},     {"ProjectHdrCustomItems", 8, true},
      {"ProjectHdrCustomItems", 0, true},      {"ProjectHdrCustomUnderlines", 4, false},
      {"ProjectHdrCustomLayout", 3, false},    {"ProjectHdrCustomRevision", 256, false},
      {"ProjectHdrDefaultLayout", 999, false}, {"ProjectPFlagsSet", 0x10000, false},
      {"ProjectPFlagsSet", 0xFFFFFFFF, false}, {"ProjectSFDocWidth", 0x10000, false},
      {"ProjectSFDefFontSize", 0, false},      {"ProjectSFDefFontSize", 256, false},
      {"ProjectSFDefFontSize", 255, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    // Each case gets its own registry store and its own SYSIO, so that exactly one value is
    // present. In the fixture's store the earlier values would pile up, and taken.any() could then
    // be true because of a neighbour.
    zeq::registry::Store fresh(dir / "other", true);
    fresh.beginBatch();
    zeq::registry::Value v;
    v.type = zeq::registry::Type::Dword;
    v.dword = c.value;
    ASSERT_EQ(fresh.set(kSection, c.name, v), 0);
    SYSIO s(fresh, nullptr, notices, env);
    zeq::RegistryProjectDefaults source(s);
    ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
    ProjectHeader before = h;
    auto taken = zeq::readProjectDefaults(h, source);
    EXPECT_EQ(taken.any(), c.taken);
    if (!c.taken) {
      // Even a refused value leaves one trace, the cleared own-setting bits. Once that is allowed
      // for, the header must be byte for byte what it was.
      before.defaultFormat.flags = kSet;
      EXPECT_EQ(h.toBytes(), before.toBytes());
    }
  }
}

TEST_F(ProjectDefaultsTest, FontFaceCutAndSizeTaken) {
  // The face field holds 30 characters: 31 are cut to 30 and still count as taken, unlike the
  // numbers, which are refused when they do not fit. Exactly 30, tried below on the same header,
  // fit whole.
  putText("ProjectSFDefFont", std::string(31, 'F'));
  putInt("ProjectSFDefFontSize", 9);
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  readFromRegistry(h);
  EXPECT_EQ(h.defaultFormat.face.view(), std::string(30, 'F'));
  EXPECT_EQ(h.defaultFormat.size, 9);
  // No ProjectSFFlags value is stored here, and face and size still apply: an absent mask
  // restricts nothing, whereas a stored mask of 0 blocks them. Width, justification and tabs have
  // no values, so their bits stay off.
  EXPECT_EQ(h.defaultFormat.flags, kSet | kOwnFace | kOwnSize);

  putText("ProjectSFDefFont", std::string(30, 'G'));
  readFromRegistry(h);
  EXPECT_EQ(h.defaultFormat.face.view(), std::string(30, 'G'));
}

TEST_F(ProjectDefaultsTest, TabSettings) {
  // Bytes 0-14, the high halves of 15-27, then their low halves.
  std::vector<int> numbers = {1, 4, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 255};
  for (int i = 0; i < 13; ++i) numbers.push_back(i);       // high halves
  // Together 41 numbers describe 28 bytes: 15 whole ones, then 13 high and 13 low halves. Byte 15
  // joins high 0 and low 15 to 0x0F, byte 16 joins 1 and 14 to 0x1E, and byte 27 joins 12 and 3 to
  // 0xC3.
  for (int i = 0; i < 13; ++i) numbers.push_back(15 - i);  // low halves
  putText("ProjectSFTIS", triples(numbers));
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  readFromRegistry(h);
  EXPECT_EQ(h.defaultFormat.flags & kOwnTabs, kOwnTabs);
  const auto& b = h.defaultFormat.para.bytes;
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 4);
  EXPECT_EQ(b[14], 255);
  EXPECT_EQ(b[15], 0x0F);
  EXPECT_EQ(b[16], 0x1E);
  EXPECT_EQ(b[27], 0xC3);

  // A byte above 255, a half above 15, or a short text: the value is ignored.
  auto bad = numbers;
  bad[2] = 256;
  auto badHalf = numbers;
  // Index 40 is the last number, the low half of byte 27. 16 would fit a byte but not four bits,
  // so this shows that halves have a tighter limit than the first 15 numbers.
  badHalf[40] = 16;
  // The full text has 163 characters (41 times 3 digits and 40 commas). Its first 100 hold 25
  // numbers and a trailing comma, so the count is too small. The last text spoils the first number
  // with letters.
  for (const std::string& text : {triples(bad), triples(badHalf), triples(numbers).substr(0, 100),
                                  std::string("abc") + triples(numbers).substr(3)}) {
    SCOPED_TRACE(text);
    putText("ProjectSFTIS", text);
    ProjectHeader g = ProjectHeader::defaults(0, 0, 1);
    auto before = g.defaultFormat.para;
    readFromRegistry(g);
    EXPECT_EQ(g.defaultFormat.para, before);
    EXPECT_EQ(g.defaultFormat.flags & kOwnTabs, 0);
  }
}

TEST_F(ProjectDefaultsTest, LayoutItems) {
  struct Case {
    std::vector<int> numbers;  // item number, then bytes 1-7
    bool taken;
    std::uint8_t code;  // item 1's code after the read (it starts as 0x11)
  } cases[] = {
      {{1, 0, 0, 1, 2, 1, 30, 3}, true, 0x11},
      {{3, 0, 2, 3, 5, 2, 9, 4}, true, 0x13},
      // Stored numbers 7 to 11 stand for the first items.
      {{7, 0, 0, 1, 1, 1, 25, 3}, true, 0x10},
      {{8, 0, 0, 1, 1, 1, 25, 3}, true, 0x11},
      {{9, 0, 0, 1, 1, 1, 25, 3}, true, 0x12},
      {{10, 0, 0, 1, 1, 1, 25, 3}, true, 0x10},
      {{11, 0, 0, 1, 1, 1, 25, 3}, true, 0x11},
      // An unused item may be all zero.
      {{0, 0, 0, 0, 0, 0, 0, 0}, true, 0x10},
      // Nothing names items 12 to 15, nor larger numbers.
      {{12, 0, 0, 1, 1, 1, 25, 3}, false, 0x11},
      {{15, 0, 0, 1, 1, 1, 25, 3}, false, 0x11},
      {{17, 0, 0, 1, 1, 1, 25, 3}, false, 0x11},
      // A used item outside the grid or inside out.
      {{1, 0, 0, 1, 0, 1, 25, 3}, false, 0x11},
      {{1, 0, 0, 1, 1, 1, 161, 3}, false, 0x11},
      {{1, 0, 0, 1, 1, 0, 25, 3}, false, 0x11},
      {{1, 0, 0, 1, 1, 1, 25, 11}, false, 0x11},
      {{1, 0, 0, 1, 30, 1, 25, 3}, false, 0x11},
      {{1, 0, 0, 1, 1, 3, 25, 2}, false, 0x11},
      {{1, 0, 0, 4, 1, 1, 25, 3}, false, 0x11},    // justification above 3
      {{1, 256, 0, 1, 1, 1, 25, 3}, false, 0x11},  // does not fit a byte
  };
  for (const auto& c : cases) {
    std::string text = triples(c.numbers);
    SCOPED_TRACE(text);
    putText("ProjectHdrCustomItem1", text);
    ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
    // Kept for the refused rows: an item is replaced as a whole or not touched, so one bad byte,
    // such as a first column of 0 or a first column 30 behind a last column 25, must leave all
    // eight bytes alone.
    zeq::HeaderLayoutItem before = h.layout.item[0];
    auto taken = readFromRegistry(h);
    EXPECT_EQ(taken.test(pdcol::ProjectHdrCustomItem1), c.taken);
    const zeq::HeaderLayoutItem& it = h.layout.item[0];
    EXPECT_EQ(it.code, c.code);
    if (c.taken) {
      EXPECT_EQ(it.reserved1, c.numbers[1]);
      EXPECT_EQ(it.gap, c.numbers[2]);
      EXPECT_EQ(it.justification, c.numbers[3]);
      EXPECT_EQ(it.firstColumn, c.numbers[4]);
      EXPECT_EQ(it.firstLine, c.numbers[5]);
      EXPECT_EQ(it.lastColumn, c.numbers[6]);
      EXPECT_EQ(it.lastLine, c.numbers[7]);
    } else {
      EXPECT_EQ(it, before);
    }
  }
}

TEST_F(ProjectDefaultsTest, ShortOrEmptyItemTextsLeaveTheItem) {
  // Three ways to fall short of eight decimal numbers: nothing, seven numbers, and an eighth in
  // hexadecimal form. A parser that stopped at the "x" would read 0 and accept the text.
  for (const char* text : {"", "001,000,000,001,001,001,025", "001,000,000,001,001,001,025,0x3"}) {
    SCOPED_TRACE(text);
    putText("ProjectHdrCustomItem2", text);
    ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
    auto before = h.layout.item[1];
    readFromRegistry(h);
    EXPECT_EQ(h.layout.item[1], before);
  }
}

TEST_F(ProjectDefaultsTest, UnderlinesSwapTheirBits) {
  // Stored value -> bits 1-2 of the layout's first byte (other bits kept).
  struct Case {
    std::uint32_t stored;
    std::uint8_t underlines;
  } cases[] = {{0, 0x01}, {1, 0x05}, {2, 0x03}, {3, 0x07}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    putInt("ProjectHdrCustomUnderlines", c.stored);
    ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
    // Bit 0 is set beforehand to show that the read leaves it alone. Stored bit 0 lands in bit 2
    // and stored bit 1 in bit 1: a stored 1 gives 0x04 and the kept 0x01, so 0x05, and a stored 2
    // gives 0x03.
    h.layout.underlines = 0x01;
    readFromRegistry(h);
    EXPECT_EQ(h.layout.underlines, c.underlines);
    // Written back the same way.
    ASSERT_EQ(zeq::storeProjectDefaults(sysio, h), 1);
    EXPECT_EQ(storedInt("ProjectHdrCustomUnderlines"), c.stored);
  }
}

// A new project's header, stored: the values as the registry then holds them.
TEST_F(ProjectDefaultsTest, StoreWritesTheColumns) {
  putText("ProjectSFDefFont", "Arial");  // the header has no own face: deleted
  putText("ProjectLOCNumberSuffix", ".");
  putInt("ProjectSFFlags", 0);  // never written, never deleted
  // A third argument of 0 ends up as default layout 1 in the registry, while the next test passes
  // 2 and finds 2.
  ProjectHeader h = ProjectHeader::defaults(0, 0, 0);
  ASSERT_EQ(zeq::storeProjectDefaults(sysio, h), 1);

  EXPECT_EQ(storedInt("ProjectPFlagsSet"), 0u);
  EXPECT_EQ(storedInt("ProjectPFlagsValues"), 0u);
  EXPECT_EQ(storedText("ProjectBM"), "025,025,025,025");
  EXPECT_EQ(storedInt("ProjectSFFlags"), 0u);
  for (const char* name : {"ProjectSFJust", "ProjectSFDocWidth", "ProjectSFDefFont", "ProjectSFDefFontSize",
                           "ProjectSFTIS", "ProjectLOCNumberSuffix", "ProjectHdrCustomItem6", "ProjectHdrCustomItem7",
                           "ProjectHdrCustomItem8", "ID", "ProjectAccess", "ProjectARevision", "ProjectAUser"})
    EXPECT_FALSE(user.get(kSection, name)) << name;
  EXPECT_EQ(storedInt("ProjectLOCPrintDivTitles"), 1u);
  EXPECT_EQ(storedInt("ProjectLOCPrintDivNbrs"), 1u);
  EXPECT_EQ(storedInt("ProjectLOCULDivTitles"), 1u);
  EXPECT_EQ(storedInt("ProjectHdrDefaultLayout"), 1u);
  EXPECT_EQ(storedInt("ProjectHdrCustom"), 0u);
  EXPECT_EQ(storedInt("ProjectHdrCustomLayout"), 0u);
  EXPECT_EQ(storedInt("ProjectHdrCustomUnderlines"), 3u);
  EXPECT_EQ(storedInt("ProjectHdrCustomLines"), 3u);
  EXPECT_EQ(storedInt("ProjectHdrCustomColumns"), 72u);
  EXPECT_EQ(storedInt("ProjectHdrCustomRevision"), 1u);
  EXPECT_EQ(storedInt("ProjectHdrCustomItems"), 5u);
  // Built-in layout 1: item 1 at columns 1-25 over lines 1-3; item 3 at 57-72 on line 1.
  EXPECT_EQ(storedText("ProjectHdrCustomItem1"), "001,000,000,001,001,001,025,003");
  EXPECT_EQ(storedText("ProjectHdrCustomItem3"), "003,000,001,001,057,001,072,001");
  EXPECT_EQ(storedText("ProjectHdrCustomItem5"), "005,000,001,001,057,003,072,003");
}

TEST_F(ProjectDefaultsTest, StoreWritesTheOwnFormatSettings) {
  ProjectHeader h = ProjectHeader::defaults(0, 0, 2);
  h.defaultFormat.flags = kSet | kJustify | kOwnJustify | kOwnWidth | kOwnFace | kOwnSize | kOwnTabs;
  h.defaultFormat.width = 0x8000 | 700;  // bit 15 is not part of the width
  // Only bits 0 to 2 have columns: division titles, division numbers and underlined titles. 0x1A
  // has bit 1 alone among them, so the three values become 0, 1 and 0, and bits 3 and 4 reach no
  // value checked here.
  h.locOptions = 0x1A;                   // bits 1, 3, 4
  h.locNumberSuffix.assign(".-");
  h.customProjectHeader = 5;
  ASSERT_EQ(zeq::storeProjectDefaults(sysio, h), 1);
  EXPECT_EQ(storedInt("ProjectSFJust"), 1u);
  EXPECT_EQ(storedInt("ProjectSFDocWidth"), 700u);
  EXPECT_EQ(storedText("ProjectSFDefFont"), "Courier New");
  EXPECT_EQ(storedInt("ProjectSFDefFontSize"), 11u);
  // The default tabs: 0, 3, 22 ... 82, then byte 15 (17) split into 1 and 1.
  std::vector<int> tabs = {0, 3, 22, 27, 32, 37, 42, 47, 52, 57, 62, 67, 72, 77, 82};
  // Bytes 16 to 27 of the default tabs are zero, so apart from the first entry of each group the
  // 26 halves are zero too.
  std::vector<int> high(13, 0), low(13, 0);
  high[0] = 1;
  low[0] = 1;
  tabs.insert(tabs.end(), high.begin(), high.end());
  tabs.insert(tabs.end(), low.begin(), low.end());
  EXPECT_EQ(storedText("ProjectSFTIS"), triples(tabs));
  EXPECT_EQ(storedInt("ProjectLOCPrintDivTitles"), 0u);
  EXPECT_EQ(storedInt("ProjectLOCPrintDivNbrs"), 1u);
  EXPECT_EQ(storedInt("ProjectLOCULDivTitles"), 0u);
  EXPECT_EQ(storedText("ProjectLOCNumberSuffix"), ".-");
  EXPECT_EQ(storedInt("ProjectHdrDefaultLayout"), 2u);
  EXPECT_EQ(storedInt("ProjectHdrCustom"), 1u);  // a stored 5 would read back as 0
}

TEST_F(ProjectDefaultsTest, StoredHeightFollowsTheLayout) {
  struct Case {
    int layout;
    int firstLine, lastLine;  // item 1 (layout 1) or items 5 and 6 (layout 2)
    std::uint32_t height;
  } cases[] = {{1, 1, 3, 3}, {1, 2, 5, 4}, {0, 1, 1, 1}, {2, 1, 3, 3}, {2, 2, 6, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout * 100 + c.firstLine * 10 + c.lastLine);
    ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
    h.layout.selectLayout(c.layout);
    if (c.layout > 1) {
      h.layout.item[4].firstLine = static_cast<std::uint8_t>(c.firstLine);
      h.layout.item[5].lastLine = static_cast<std::uint8_t>(c.lastLine);
    } else {
      h.layout.item[0].firstLine = static_cast<std::uint8_t>(c.firstLine);
      h.layout.item[0].lastLine = static_cast<std::uint8_t>(c.lastLine);
    }
    h.layout.lines = 9;  // the height is computed, not copied
    ASSERT_EQ(zeq::storeProjectDefaults(sysio, h), 1);
    EXPECT_EQ(storedInt("ProjectHdrCustomLines"), c.height);
    EXPECT_EQ(storedInt("ProjectHdrCustomLayout"), static_cast<std::uint32_t>(c.layout));
  }
}

TEST_F(ProjectDefaultsTest, ItemCountFiveDeletesItemsSixToEight) {
  // The placeholder texts stand for values left by an earlier layout with more items. The first
  // five are overwritten and the rest must go, or a later read would pick up items past the stored
  // count.
  for (int i = 1; i <= 8; ++i) putText("ProjectHdrCustomItem" + std::to_string(i), "x");
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  ASSERT_EQ(h.layout.items, 5);
  ASSERT_EQ(zeq::storeProjectDefaults(sysio, h), 1);
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(storedText("ProjectHdrCustomItem" + std::to_string(i))) << i;
  for (int i = 6; i <= 8; ++i) EXPECT_FALSE(user.get(kSection, "ProjectHdrCustomItem" + std::to_string(i))) << i;
}

// Everything the columns carry, stored and read back into a fresh header.
TEST_F(ProjectDefaultsTest, StoredHeaderReadsBackEqual) {
  ProjectHeader h = ProjectHeader::defaults(0, 0, 2);
  h.flagMask = 0x0004;
  // Bit 8 lies outside the mask 0x0004 on purpose: the values word must come back whole, not
  // trimmed to the bits the mask names.
  h.flagValues = 0x0104;
  h.margins = {10, 20, 300, 4000};
  h.defaultFormat.flags = kSet | kJustify | kOwnJustify | kOwnWidth | kOwnFace | kOwnSize | kOwnTabs;
  h.defaultFormat.width = 812;
  h.defaultFormat.face.assign("Lucida Console");
  h.defaultFormat.size = 14;
  // The largest product is 27 * 9 = 243, so nothing wraps and the 28 bytes all differ; a swapped
  // pair or a mixed-up half would show.
  for (std::size_t i = 0; i < 28; ++i) h.defaultFormat.para.bytes[i] = static_cast<std::uint8_t>(i * 9);
  h.locOptions = 0x05;
  h.locNumberSuffix.assign("-.)");
  h.customProjectHeader = 1;
  // Selecting a layout loads its built-in items, so it has to come before the single edits below,
  // which it would otherwise overwrite.
  h.layout.selectLayout(2);
  h.layout.underlines = 0x04;
  h.layout.columns = 80;
  h.layout.revision = 3;
  h.layout.item[1].lastColumn = 80;
  h.layout.item[3].firstColumn = 70;
  h.layout.item[3].lastColumn = 80;
  h.layout.item[2].reserved1 = 9;
  h.layout.item[5].lastLine = 4;
  h.layout.item[3].lastLine = 4;
  h.layout.lines = 4;  // item 6's last line - item 5's first line + 1
  ASSERT_EQ(zeq::storeProjectDefaults(sysio, h), 1);

  // Starts from another default layout than the stored header, so an equal result has to come from
  // the registry and not from shared defaults.
  ProjectHeader back = ProjectHeader::defaults(0, 0, 0);
  auto taken = readFromRegistry(back);
  // All but the mask (never written) and items 7 and 8 (past the count, deleted).
  for (int c = pdcol::ProjectPFlagsSet; c < zeq::kProjectDefaultColumnCount; ++c) {
    // Layout 2 has six items, so the columns of items 1 to 6 count as written and the two after
    // them do not.
    bool written = c != pdcol::ProjectSFFlags && c < pdcol::ProjectHdrCustomItem1 + 6;
    EXPECT_EQ(taken.test(static_cast<std::size_t>(c)), written) << c;
  }
  EXPECT_EQ(back.flagMask, h.flagMask);
  EXPECT_EQ(back.flagValues, h.flagValues);
  EXPECT_EQ(back.margins, h.margins);
  EXPECT_EQ(back.defaultFormat, h.defaultFormat);
  EXPECT_EQ(back.locOptions, h.locOptions);
  EXPECT_EQ(back.locNumberSuffix, h.locNumberSuffix);
  EXPECT_EQ(back.defaultHeaderLayout, 2);
  EXPECT_EQ(back.customProjectHeader, 1);
  EXPECT_EQ(back.layout, h.layout);
}

// Values from a fetched row: any non-zero Bool is set, a NULL number is absent, a NULL
// text (the empty text) is a value.
TEST(ProjectDefaultsRow, RowValues) {
  zeq::odbc::Row row;
  row.numbers.assign(zeq::kProjectDefaultColumnCount, std::nullopt);
  row.texts.assign(zeq::kProjectDefaultColumnCount, std::nullopt);
  // -1 is a non-zero Bool and must become 1, not be copied. The options start as 0x03: the 0 for
  // titles clears bit 0, the 2 for underlined titles sets bit 2, and bit 1 has no value and stays,
  // which gives 0x06.
  row.numbers[pdcol::ProjectHdrCustom] = -1;
  row.numbers[pdcol::ProjectLOCPrintDivTitles] = 0;
  row.numbers[pdcol::ProjectLOCULDivTitles] = 2;
  row.numbers[pdcol::ProjectSFDefFontSize] = 10;
  row.texts[pdcol::ProjectLOCNumberSuffix] = std::string();
  row.texts[pdcol::ProjectHdrCustomItem1] = std::string();  // empty: the item stays
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  h.locNumberSuffix.assign(".");
  h.locOptions = 0x03;
  auto item1 = h.layout.item[0];
  zeq::RowProjectDefaults source(row);
  auto taken = zeq::readProjectDefaults(h, source);
  EXPECT_EQ(h.customProjectHeader, 1);
  EXPECT_EQ(h.locOptions, 0x06);
  EXPECT_EQ(h.locNumberSuffix.view(), "");
  EXPECT_EQ(h.defaultFormat.size, 10);
  EXPECT_EQ(h.defaultFormat.flags, kSet | kOwnSize);
  EXPECT_EQ(h.layout.item[0], item1);
  EXPECT_FALSE(taken.test(pdcol::ProjectHdrCustomItem1));
  EXPECT_FALSE(taken.test(pdcol::ProjectSFDocWidth));

  // A row shorter than the columns reads as absent past its end.
  zeq::odbc::Row empty;
  zeq::RowProjectDefaults none(empty);
  int v = 0;
  std::string s;
  // A result of 0 means absent. The number and the text variants are both asked, because each
  // looks into its own vector of the row and both are empty here.
  EXPECT_EQ(zeq::readProjectDefaultValue(none, pdcol::ProjectHdrCustom, v), 0);
  EXPECT_EQ(zeq::readProjectDefaultValue(none, pdcol::ProjectBM, s), 0);
}

// The settings store's operations on open projects.
class ProjectDefaultsSlotTest : public ProjectDefaultsTest {
 protected:
  // Runs after the base fixture and the members below are built, so both SYSIO and the store exist
  // when they are joined. EXPECT is used because a fatal assertion cannot be used in a
  // constructor.
  ProjectDefaultsSlotTest() {
    sysio.setStore(&store);
    EXPECT_EQ(store.createProjectSlot(0, slot, 0, 1, "", false), 0);
  }
  ProjectHeader& header() { return *store.slot(slot).header; }

  zeq::ZEQPIO store;
  int slot = 0;
};

TEST_F(ProjectDefaultsSlotTest, MatchesDefaultsClearsTheSettingsChangedWord) {
  // Any non-zero value would do. The word must be 0 after the comparison whether the answer is a
  // match or, as in the second half, a difference.
  header().settingsChanged = 7;
  EXPECT_EQ(sysio.projectMatchesDefaults(slot), 1);
  EXPECT_EQ(header().settingsChanged, 0);

  header().settingsChanged = 7;
  putText("ProjectBM", "010,010,010,010");
  EXPECT_EQ(sysio.projectMatchesDefaults(slot), 0);
  EXPECT_EQ(header().settingsChanged, 0);

  // Kind, language, title and read-only byte are the project's own.
  user.remove(kSection, "ProjectBM");
  header().kind = 3;
  header().language = 1;
  header().setTitle("Tower");
  header().readOnly = 1;
  header().defaultHeaderLayout = 5;  // compared as "above 1"
  EXPECT_EQ(sysio.projectMatchesDefaults(slot), 0);
  header().defaultHeaderLayout = 2;
  EXPECT_EQ(sysio.projectMatchesDefaults(slot), 1);
  // One margin that differs is enough for a refusal, which shows that the match just before came
  // from a real comparison and not from skipping a project with its own kind or title.
  header().margins[2] = 30;
  EXPECT_EQ(sysio.projectMatchesDefaults(slot), 0);
}

TEST_F(ProjectDefaultsSlotTest, AdoptedSettingsMatch) {
  header().margins = {30, 30, 30, 30};
  header().locOptions = 0x02;
  header().settingsChanged = 1;
  EXPECT_EQ(sysio.projectMatchesDefaults(slot), 0);
  // Set again because the comparison above has already cleared it; otherwise the check after
  // adopting would pass without adopting doing anything.
  header().settingsChanged = 1;
  EXPECT_EQ(sysio.adoptProjectSettingsAsDefaults(slot), 1);
  EXPECT_EQ(header().settingsChanged, 0);
  EXPECT_EQ(storedText("ProjectBM"), "030,030,030,030");
  EXPECT_EQ(sysio.projectMatchesDefaults(slot), 1);
  // The built-in settings no longer match what is stored; once stored, they do.
  EXPECT_EQ(sysio.projectMatchesDefaults(0xFFFF), 0);
  // 0xFFFF names no slot but the built-in settings. Writing them replaces the adopted 30 margins
  // with 25, and writing the slot afterwards puts the project's own margins back.
  EXPECT_EQ(sysio.writeProjectDefaults(0xFFFF), 1);
  EXPECT_EQ(storedInt("ProjectHdrDefaultLayout"), 1u);
  EXPECT_EQ(storedText("ProjectBM"), "025,025,025,025");
  EXPECT_EQ(sysio.projectMatchesDefaults(0xFFFF), 1);
  EXPECT_EQ(sysio.writeProjectDefaults(slot), 1);
  EXPECT_EQ(storedText("ProjectBM"), "030,030,030,030");
}

TEST_F(ProjectDefaultsSlotTest, SlotsNotInUseDoNothing) {
  putText("ProjectBM", "010,010,010,010");
  // Covers zero, a slot that is not in use, a number past the last slot and a negative one. The
  // calls must return 0 without touching the registry: a fall back to the built-in settings would
  // turn the stored margins into 025.
  for (int bad : {0, 2, 9, -1}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(sysio.writeProjectDefaults(bad), 0);
    EXPECT_EQ(sysio.adoptProjectSettingsAsDefaults(bad), 0);
    EXPECT_EQ(sysio.projectMatchesDefaults(bad), 0);
    sysio.loadProjectSettings(bad);
  }
  EXPECT_EQ(storedText("ProjectBM"), "010,010,010,010");
  // With no project store attached, even the valid slot number leads nowhere. The registry holds
  // margins of 10, so a header margin still at 25 proves that nothing was loaded.
  SYSIO unattached(user, nullptr, notices, env);
  EXPECT_EQ(unattached.writeProjectDefaults(slot), 0);
  unattached.loadProjectSettings(slot);
  EXPECT_EQ(header().margins[0], 25);
}

TEST_F(ProjectDefaultsSlotTest, NewProjectTakesTheChosenSource) {
  putText("ProjectBM", "010,020,030,040");
  sysio.prefs.OpenProjectWithSavedProperties = 0;
  EXPECT_EQ(zeq::applyNewProjectSettings(sysio, slot), 0);
  EXPECT_EQ(header().margins[0], 25);
  sysio.prefs.OpenProjectWithSavedProperties = 1;
  // Cleared first so that the 1 checked below must come from this call. Without the dirty mark the
  // adopted settings would live in memory only.
  store.slot(slot).headerDirty = 0;
  EXPECT_EQ(zeq::applyNewProjectSettings(sysio, slot), 1);
  EXPECT_EQ(header().margins, (std::array<std::uint16_t, 4>{10, 20, 30, 40}));
  EXPECT_EQ(store.slot(slot).headerDirty, 1);  // the changed header reaches the file
  EXPECT_TRUE(notices.texts.empty());
}

}  // namespace
