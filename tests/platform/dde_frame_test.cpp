/*
 * Pins the wire format of the DDE frames in both directions. A table of golden byte strings is
 * compared with what encodeFrame makes, and the same bytes go back through decodeFrame, so the two
 * cannot drift together away from the format. Further tables hold the bounds: decodeFrame refuses
 * a malformed packet and gives its reason in a string, while encodeFrame answers an unencodable
 * frame with an empty vector. Each test builds its own frames and shares no state.
 */
#include "platform/dde/frame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zeq::dde;

// Takes ints so that a list can mix numbers such as 0xFF with characters such as 'x'; each is cut
// to its low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Appends just the characters of the string, without a NUL, so a golden value that needs the
// terminator spells it out as bytes({0}).
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::string& s) {
  a.insert(a.end(), s.begin(), s.end());
  return a;
}
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DdeFrame, EveryFrameTypeHasItsGoldenBytes) {
  struct Case {
    const char* what;
    Frame frame;
    std::vector<std::uint8_t> golden;
  };
  // Numbers are little-endian: txid 0x01020304 travels as 4, 3, 2, 1, and advise number 300
  // (0x012C) as 0x2C, 1, 0, 0. Items and topics have a two-byte length and no NUL. Data has a
  // four-byte length that counts its NUL, so "66" is sent with length 3 and an empty text with
  // length 1.
  const Case cases[] = {
      {"CONNECT", connectFrame("0000004A"), bytes({1, 1, 8, 0}) + std::string("0000004A")},
      {"CONNECTED", bareFrame(FrameType::connected), bytes({2})},
      {"REFUSED", bareFrame(FrameType::refused), bytes({3})},
      {"POKE", transactionFrame(FrameType::poke, 0x01020304, "/SETPAGEWIDTH", "66"),
       bytes({4, 4, 3, 2, 1, 13, 0}) + std::string("/SETPAGEWIDTH") + bytes({3, 0, 0, 0, '6', '6', 0})},
      {"POKE of an empty text", transactionFrame(FrameType::poke, 2, "/SUPPRESSREPAGINATE", ""),
       bytes({4, 2, 0, 0, 0, 19, 0}) + std::string("/SUPPRESSREPAGINATE") + bytes({1, 0, 0, 0, 0})},
      {"EXECUTE", transactionFrame(FrameType::execute, 7, {}, "/FILEOPEN"),
       bytes({5, 7, 0, 0, 0, 10, 0, 0, 0}) + std::string("/FILEOPEN") + bytes({0})},
      {"ADVSTART hot with acknowledgement",
       transactionFrame(FrameType::adviseStart, 8, "/DOSAVE", {}, kAdviseHot | kAdviseAckWanted),
       bytes({6, 8, 0, 0, 0, 7, 0}) + std::string("/DOSAVE") + bytes({3})},
      {"ADVSTOP", transactionFrame(FrameType::adviseStop, 9, "/DOSAVE"),
       bytes({7, 9, 0, 0, 0, 7, 0}) + std::string("/DOSAVE")},
      {"REQUEST", transactionFrame(FrameType::request, 10, "/GETPAGECNT"),
       bytes({8, 10, 0, 0, 0, 11, 0}) + std::string("/GETPAGECNT")},
      {"ACK busy", ackFrame(FrameType::ack, 0xFFFFFFFF, Status::busy), bytes({9, 0xFF, 0xFF, 0xFF, 0xFF, 2})},
      {"DATA", dataFrame(10, "0012"), bytes({10, 10, 0, 0, 0, 5, 0, 0, 0}) + std::string("0012") + bytes({0})},
      {"ADVDATA", adviseDataFrame(300, "/DOSAVEEXIT", "0012066011"),
       bytes({11, 0x2C, 1, 0, 0, 11, 0}) + std::string("/DOSAVEEXIT") + bytes({11, 0, 0, 0}) +
           std::string("0012066011") + bytes({0})},
      {"ADVACK refused", ackFrame(FrameType::adviseAck, 300, Status::refused), bytes({12, 0x2C, 1, 0, 0, 1})},
      {"TERMINATE", bareFrame(FrameType::terminate), bytes({13})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(encodeFrame(c.frame), c.golden);
    std::string error;
    // Decodes the golden bytes and not the encoder's output, so a fault in encoding cannot hide
    // one in decoding.
    const std::optional<Frame> back = decodeFrame(c.golden, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, c.frame);
  }
}

TEST(DdeFrame, ANulInsideATextTravelsAsSent) {
  // The literal is split because "\012" would be read as one octal escape, a newline. The length 5
  // is given because the constructor from a plain C string would stop at the NUL and keep only
  // "00".
  const Frame f = adviseDataFrame(1, "/DOSAVE", std::string("00\0" "12", 5));
  std::string error;
  const std::optional<Frame> back = decodeFrame(encodeFrame(f), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->text, std::string("00\0" "12", 5));
}

TEST(DdeFrame, PacketsThatDoNotDecodeExactlyAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> packet;
    std::string reason;  // a part of the error
  };
  // Lengths are little-endian here too: 0, 1 is 256, one over the bound of an item or topic. A
  // data length of 0xFFFFFFFF must be refused as running past the packet, which a 32-bit sum of
  // offset and length could miss by wrapping. The last packet starts as a TERMINATE and has 1 +
  // 65536 bytes; the expected reason is its size, not its leftover bytes.
  const Case cases[] = {
      {"empty", {}, "an empty packet"},
      {"unknown type", bytes({14}), "unknown frame type 14"},
      {"type 0", bytes({0, 1, 0, 0, 0}), "unknown frame type 0"},
      {"ACK without its status", bytes({9, 3, 0, 0, 0}), "ACK: the frame ends inside its fields"},
      {"TERMINATE with a byte after it", bytes({13, 0}), "TERMINATE: 1 bytes left over"},
      {"CONNECTED with a byte after it", bytes({2, 0}), "CONNECTED: 1 bytes left over"},
      {"ACK status 3", bytes({9, 3, 0, 0, 0, 3}), "ACK: status 3"},
      {"ADVACK status 255", bytes({12, 3, 0, 0, 0, 255}), "ADVACK: status 255"},
      {"ADVSTART flags 4", bytes({6, 1, 0, 0, 0, 1, 0, 'x', 4}), "ADVSTART: advise flags 4"},
      {"CONNECT version 2", bytes({1, 2, 1, 0, 'x'}), "CONNECT: version 2"},
      {"item of 256 bytes", bytes({8, 1, 0, 0, 0, 0, 1}) + std::string(256, 'x'), "REQUEST: item of 256 bytes"},
      {"topic of 256 bytes", bytes({1, 1, 0, 1}) + std::string(256, 'x'), "CONNECT: topic of 256 bytes"},
      {"item longer than the packet", bytes({8, 1, 0, 0, 0, 9, 0, 'a'}), "REQUEST: the frame ends inside"},
      {"data without its NUL", bytes({5, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}),
       "EXECUTE: data without its terminating NUL"},
      {"data of no bytes", bytes({10, 1, 0, 0, 0, 0, 0, 0, 0}), "DATA: data without its terminating NUL"},
      {"data longer than the packet", bytes({10, 1, 0, 0, 0, 200, 0, 0, 0, 'a', 0}), "DATA: the frame ends inside"},
      {"data length near 4 GiB", bytes({10, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}), "DATA: the frame ends inside"},
      {"a packet over 65536 bytes", bytes({13}) + std::string(65536, 'x'), "a packet of 65537 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(decodeFrame(c.packet, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(DdeFrame, FieldsOverTheirBoundsAreNotEncoded) {
  // 255 is the longest item that still encodes; the next line goes one over it.
  EXPECT_FALSE(encodeFrame(transactionFrame(FrameType::request, 1, std::string(255, 'i'))).empty());
  EXPECT_TRUE(encodeFrame(transactionFrame(FrameType::request, 1, std::string(256, 'i'))).empty());
  EXPECT_TRUE(encodeFrame(connectFrame(std::string(256, 't'))).empty());

  // EXECUTE: type, txid and the data's length take 9 bytes, the NUL one more.
  const std::string largest(kMaxFrameSize - 10, 'c');
  EXPECT_EQ(encodeFrame(transactionFrame(FrameType::execute, 1, {}, largest)).size(), kMaxFrameSize);
  EXPECT_TRUE(encodeFrame(transactionFrame(FrameType::execute, 1, {}, largest + "c")).empty());

  // The cast forges a status past refused (1) and busy (2), as a caller could. The encoder has to
  // check it, since decodeFrame would refuse the packet.
  EXPECT_TRUE(encodeFrame(ackFrame(FrameType::ack, 1, static_cast<Status>(3))).empty());
  // The two known flags together make 3, so 4 is the first value with an unknown bit.
  EXPECT_TRUE(encodeFrame(transactionFrame(FrameType::adviseStart, 1, "/DOSAVE", {}, 4)).empty());
}

}  // namespace
