#pragma once
// The frames of a DDE conversation. One conversation is one AF_UNIX SOCK_SEQPACKET
// connection and every packet holds exactly one frame of at most 65,536 bytes: a u8 frame
// type, then the type's fields, little-endian, and nothing after them.
//
//   str   u16 length, then that many bytes (at most 255)
//   data  u32 length, then that many bytes: a text and its terminating NUL (length >= 1,
//         the last byte 0)
//
//   type               sent by   fields
//   1  CONNECT          client    u8 version (1), str topic
//   2  CONNECTED        server    -
//   3  REFUSED          server    - (the topic is not served)
//   4  POKE             client    u32 txid, str item, data
//   5  EXECUTE          client    u32 txid, data command
//   6  ADVSTART         client    u32 txid, str item, u8 flags (1 hot, 2 ack wanted)
//   7  ADVSTOP          client    u32 txid, str item
//   8  REQUEST          client    u32 txid, str item
//   9  ACK              server    u32 txid, u8 status (0 done, 1 refused, 2 busy)
//   10 DATA             server    u32 txid, data (the answer to a REQUEST)
//   11 ADVDATA          server    u32 seq, str item, data
//   12 ADVACK           client    u32 seq, u8 status
//   13 TERMINATE        either    - (the end of the connection means the same)
//
// A packet that does not decode exactly (too short, bytes left over, an unknown type, a
// field over its bound) is refused with the reason; what a frame means to a conversation
// (its direction, its place, its txid) is the client's and the server's to judge.
// docs/formats/dde-frames.md gives the bytes with examples.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeq::dde {

// A conversation of one client or server; 0 is none. Never reused by the same object.
using ConversationId = std::uint32_t;

inline constexpr std::size_t kMaxFrameSize = 65536;
inline constexpr std::size_t kMaxNameSize = 255;  // a topic or item
inline constexpr std::uint8_t kProtocolVersion = 1;

// ADVSTART flags.
inline constexpr std::uint8_t kAdviseHot = 1;        // each ADVDATA carries the data
inline constexpr std::uint8_t kAdviseAckWanted = 2;  // each ADVDATA is answered by an ADVACK
inline constexpr std::uint8_t kAdviseFlagMask = kAdviseHot | kAdviseAckWanted;

enum class FrameType : std::uint8_t {
  connect = 1,
  connected = 2,
  refused = 3,
  poke = 4,
  execute = 5,
  adviseStart = 6,
  adviseStop = 7,
  request = 8,
  ack = 9,
  data = 10,
  adviseData = 11,
  adviseAck = 12,
  terminate = 13,
};

// The status of an ACK or an ADVACK.
enum class Status : std::uint8_t { done = 0, refused = 1, busy = 2 };

// A decoded frame: only the fields of its type mean anything; the others stay as made.
struct Frame {
  FrameType type = FrameType::terminate;
  std::uint32_t id = 0;          // txid; the sequence number of ADVDATA and ADVACK
  std::uint8_t version = 0;      // CONNECT
  std::uint8_t flags = 0;        // ADVSTART
  Status status = Status::done;  // ACK, ADVACK
  std::string name;              // CONNECT: the topic; POKE, ADVSTART, ADVSTOP, REQUEST, ADVDATA: the item
  std::string text;              // POKE, EXECUTE, DATA, ADVDATA: the data without its terminating NUL
                                 // (a NUL inside it is kept as sent)

  bool operator==(const Frame&) const = default;
};

// Whether the client sends frames of this type (TERMINATE: both sides).
bool sentByClient(FrameType type);
bool sentByServer(FrameType type);
// "CONNECT", "ADVDATA", ...; "frame N" for a number that is no type.
std::string frameTypeName(std::uint8_t type);

// The packet of a frame; empty when a field is over its bound (a name over 255 bytes, a
// packet over 65,536 bytes, a status or flags the format does not have).
std::vector<std::uint8_t> encodeFrame(const Frame& frame);

// The frame a packet holds, or nothing with `error` saying why ("ACK: 4 bytes left over").
std::optional<Frame> decodeFrame(std::span<const std::uint8_t> packet, std::string& error);

// The frames as the two sides make them.
Frame connectFrame(std::string_view topic);
Frame bareFrame(FrameType type);  // CONNECTED, REFUSED, TERMINATE
Frame transactionFrame(FrameType type, std::uint32_t txid, std::string_view item, std::string_view text = {},
                       std::uint8_t flags = 0);  // POKE, EXECUTE (text only), ADVSTART, ADVSTOP, REQUEST
Frame ackFrame(FrameType type, std::uint32_t id, Status status);  // ACK, ADVACK
Frame dataFrame(std::uint32_t txid, std::string_view text);
Frame adviseDataFrame(std::uint32_t seq, std::string_view item, std::string_view text);

}  // namespace zeq::dde
