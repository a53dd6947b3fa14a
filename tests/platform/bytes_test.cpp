/*
 * Pins down one little-endian layout for the byte reader and writer, and how both behave when the
 * buffer is too short. A shared golden byte string is read field by field, read again in place
 * through a record view, and rebuilt by the writer, so the three must agree on it. Other tests
 * give a fresh reader or writer a short buffer or a fixed-width text and then look at its failure
 * flag and position. Failure is sticky: after a field that does not fit, the reader yields zeros
 * and the writer leaves the buffer alone, so callers can check once at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

namespace {

using zeq::bytes::ByteReader;
using zeq::bytes::ByteWriter;
using zeq::bytes::RecordBytes;
using Bytes = std::vector<std::uint8_t>;

// Each field type, low byte first.
const Bytes kGolden = {0xAB,                    // u8
                       0x34, 0x12,              // u16 0x1234
                       0x78, 0x56, 0x34, 0x12,  // u32 0x12345678
                       0xFE, 0xFF, 0xFF, 0xFF,  // i32 -2
                       0x00, 0x00, 0x00, 0x80,  // u32 0x80000000
                       'A',  'B',  'C'};

TEST(ByteReader, ReadsLittleEndianFields) {
  ByteReader r(kGolden);
  EXPECT_EQ(r.u8(), 0xAB);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.u32(), 0x12345678u);
  EXPECT_EQ(r.i32(), -2);
  EXPECT_EQ(r.u32(), 0x80000000u);
  std::array<char, 3> abc{};
  r.chars(abc);
  EXPECT_EQ(std::string(abc.data(), 3), "ABC");
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(r.position(), kGolden.size());
}

// The same fields at their offsets, as a record is read in place.
TEST(ByteReader, ARecordReadsItsFieldsAtTheirOffsets) {
  ByteReader r(kGolden);
  // Building the record takes all 18 bytes from the reader at once (1+2+4+4+4+3), which is why
  // nothing remains below. The offsets are running sums of the field widths: 0, 1, 3, 7, 11 and
  // 15.
  const RecordBytes<18> b(r);
  EXPECT_EQ(b.u8<0>(), 0xAB);
  EXPECT_EQ(b.u16<1>(), 0x1234);
  EXPECT_EQ(b.u32<3>(), 0x12345678u);
  EXPECT_EQ(b.i32<7>(), -2);
  EXPECT_EQ(b.u32<11>(), 0x80000000u);
  EXPECT_EQ((b.chars<15, 3>()), (std::array<char, 3>{'A', 'B', 'C'}));
  // Offsets in a sub-record count from its own start: bytes 11 to 14 are 00 00 00 80, so offset 3
  // is the 0x80 at offset 14 of the whole.
  EXPECT_EQ((b.sub<11, 4>().u8<3>()), 0x80);
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteWriter, WritesLittleEndianFields) {
  // Prefilled with a value the golden bytes do not contain, so a byte the writer skipped shows up
  // in the comparison.
  std::vector<std::uint8_t> buf(kGolden.size(), 0xEE);
  ByteWriter w(buf);
  w.u8(0xAB);
  w.u16(0x1234);
  w.u32(0x12345678);
  w.i32(-2);
  w.u32(0x80000000u);
  w.chars(std::array<char, 3>{'A', 'B', 'C'});
  EXPECT_FALSE(w.failed());
  EXPECT_EQ(w.position(), kGolden.size());
  EXPECT_EQ(buf, kGolden);
}

// The data sits in a heap block of exactly its size, so any read beyond it trips ASan.
struct ShortRead {
  const char* what;
  // Bytes the reader is given, fewer than the read asks for.
  std::size_t available;
  void (*read)(ByteReader&);
};

TEST(ByteReader, ReadsPastTheEndGiveZerosAndFailure) {
  const ShortRead cases[] = {
      {"u8 of nothing", 0, [](ByteReader& r) { EXPECT_EQ(r.u8(), 0); }},
      {"u16 of one byte", 1, [](ByteReader& r) { EXPECT_EQ(r.u16(), 0); }},
      {"u32 of three bytes", 3, [](ByteReader& r) { EXPECT_EQ(r.u32(), 0u); }},
      {"i32 of two bytes", 2, [](ByteReader& r) { EXPECT_EQ(r.i32(), 0); }},
      {"bytes of fewer", 5,
       [](ByteReader& r) {
         // Starts out nonzero, so the check proves that a failed read clears the destination
         // instead of leaving old contents or a partial copy of the five bytes.
         std::array<std::uint8_t, 8> out;
         out.fill(0x55);
         r.bytes(out);
         EXPECT_EQ(out, (std::array<std::uint8_t, 8>{}));
       }},
      {"chars of fewer", 2,
       [](ByteReader& r) {
         std::array<char, 4> out;
         out.fill('x');
         r.chars(out);
         EXPECT_EQ(out, (std::array<char, 4>{}));
       }},
      {"text wider than the rest", 4, [](ByteReader& r) { EXPECT_EQ(r.text(5), ""); }},
      {"skip past the end", 4, [](ByteReader& r) { r.skip(5); }},
      {"record longer than the rest", 7,
       [](ByteReader& r) {
         // The constructor does the bounds check: 8 bytes are wanted and 7 are there, so the whole
         // record reads as zeros, even the first four bytes that were present.
         const RecordBytes<8> b(r);
         EXPECT_EQ(b.u32<0>(), 0u);
         EXPECT_EQ((b.bytes<4, 4>()), (std::array<std::uint8_t, 4>{}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto data = std::make_unique<std::uint8_t[]>(c.available ? c.available : 1);
    // The bytes present are nonzero, so a zero result cannot have been put together from them.
    for (std::size_t i = 0; i < c.available; ++i) data[i] = 0xC3;
    ByteReader r(std::span<const std::uint8_t>(data.get(), c.available));
    c.read(r);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.remaining(), 0u);
    // Once failed, the reader stays failed and keeps giving zeros.
    EXPECT_EQ(r.u8(), 0);
    EXPECT_TRUE(r.failed());
  }
}

TEST(ByteReader, AFailedReadConsumesTheRestSoLaterFieldsAreNotMisread) {
  const Bytes data = {0x01, 0x02, 0x03};
  ByteReader r(data);
  // Four bytes are wanted and three are there. The failure also uses up those three, leaving
  // nothing for a smaller read to pick up.
  EXPECT_EQ(r.u32(), 0u);
  // The three bytes that were there must not come back as a u16 or u8.
  EXPECT_EQ(r.u16(), 0);
  EXPECT_EQ(r.u8(), 0);
  EXPECT_TRUE(r.failed());
}

TEST(ByteReader, TextFieldsAreBoundedByTheirWidth) {
  struct Case {
    const char* what;
    Bytes field;
    std::string expected;
  };
  const Case cases[] = {
      {"zero-terminated", {'a', 'b', 0, 'z', 'z'}, "ab"},
      {"full width, no terminator", {'a', 'b', 'c', 'd', 'e'}, "abcde"},
      {"empty", {0, 'x', 'x', 'x', 'x'}, ""},
      {"code page 437 bytes kept", {0x80, 0xFE, 0xFF, 0, 0}, "\x80\xFE\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data = c.field;
    data.push_back(0x7A);  // the next field
    ByteReader r(data);
    // The text ends at the first zero but the field does not: "ab", 0, "zz" gives "ab" and still
    // moves five bytes, so the next read gets 0x7A and not a leftover 'z'.
    EXPECT_EQ(r.text(5), c.expected);
    EXPECT_EQ(r.position(), 5u) << "the whole width is consumed";
    EXPECT_EQ(r.u8(), 0x7A);
    EXPECT_FALSE(r.failed());
  }
}

// Asking for zero bytes fits even when zero remain, so being at the end is not in itself a
// failure.
TEST(ByteReader, EmptyReadsOfAnEmptySpanSucceed) {
  ByteReader r(std::span<const std::uint8_t>{});
  EXPECT_EQ(r.text(0), "");
  std::array<std::uint8_t, 0> none{};
  r.bytes(none);
  r.skip(0);
  EXPECT_FALSE(r.failed());
}

TEST(ByteReader, SkipMovesOverBytes) {
  const Bytes data = {1, 2, 3, 4, 5};
  ByteReader r(data);
  r.skip(3);
  // Skipping 3 of the 5 bytes leaves 04 05, which is 0x0504 with the low byte first.
  EXPECT_EQ(r.u16(), 0x0504);
  EXPECT_FALSE(r.failed());
}

// Cutting a long text is normal and does not set the failure flag; only a field width beyond the
// room left does. The writer goes by the string's length, not by a terminator, so a zero inside
// the text is kept and the padding starts after its last character.
TEST(ByteWriter, TextIsCutToItsWidthAndZeroFilled) {
  struct Case {
    const char* what;
    std::string text;
    Bytes expected;
  };
  const Case cases[] = {
      {"short", "ab", {'a', 'b', 0, 0, 0}},
      {"exact", "abcde", {'a', 'b', 'c', 'd', 'e'}},
      {"too long is cut", "abcdefgh", {'a', 'b', 'c', 'd', 'e'}},
      {"empty", "", {0, 0, 0, 0, 0}},
      {"embedded zero kept", std::string("a\0b", 3), {'a', 0, 'b', 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One byte longer than the field, so a write beyond the width lands on the 0xEE checked at the
    // end.
    Bytes buf(6, 0xEE);
    ByteWriter w(buf);
    w.text(c.text, 5);
    EXPECT_FALSE(w.failed());
    EXPECT_EQ(w.position(), 5u);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 5), c.expected);
    EXPECT_EQ(buf[5], 0xEE) << "nothing written past the field";
  }
}

TEST(ByteWriter, FillWritesTheValue) {
  Bytes buf(4, 0);
  ByteWriter w(buf);
  w.fill(3, 0xFF);
  // Without a value, fill writes zeros.
  w.fill(1);
  EXPECT_EQ(buf, (Bytes{0xFF, 0xFF, 0xFF, 0x00}));
}

TEST(ByteWriter, AWriteThatDoesNotFitWritesNothing) {
  struct Case {
    const char* what;
    std::size_t room;
    void (*write)(ByteWriter&);
  };
  // Each case needs more than its room. For text the width counts and not the length: "a" alone
  // would fit in 4 bytes, but its field of 5 does not.
  const Case cases[] = {
      {"u8", 0, [](ByteWriter& w) { w.u8(1); }},
      {"u16", 1, [](ByteWriter& w) { w.u16(0x0101); }},
      {"u32", 3, [](ByteWriter& w) { w.u32(0x01010101); }},
      {"i32", 2, [](ByteWriter& w) { w.i32(-1); }},
      {"bytes", 3, [](ByteWriter& w) { w.bytes(std::array<std::uint8_t, 4>{1, 1, 1, 1}); }},
      {"text", 4, [](ByteWriter& w) { w.text("a", 5); }},
      {"fill", 4, [](ByteWriter& w) { w.fill(5, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Two bytes of 0xEE before the room, in a heap block of exactly that size.
    const std::size_t size = 2 + c.room;
    auto buf = std::make_unique<std::uint8_t[]>(size);
    std::fill(buf.get(), buf.get() + size, 0xEE);
    ByteWriter w(std::span<std::uint8_t>(buf.get(), size));
    // Moves the writer to position 2 so that exactly the case's room is left, and shows that
    // earlier good writes survive a later failure. It writes the prefill value, so one loop can
    // expect 0xEE in the whole buffer.
    w.u16(0xEEEE);
    c.write(w);
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(w.position(), 2u);
    for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(buf[i], 0xEE) << "byte " << i;
    // And it stays failed: later fields that would fit are not written either, so a
    // record is never half-shifted.
    if (c.room > 0) {
      // One byte would fit here, so only the sticky failure can stop it. With no room there is no
      // buf[2] to look at, hence the condition.
      w.u8(1);
      EXPECT_EQ(buf[2], 0xEE);
    }
  }
}

}  // namespace
