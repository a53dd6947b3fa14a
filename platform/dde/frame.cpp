/*
 * Turns Frame values into packets and packets back into frames, keeping no state between calls.
 * Small predicates say which fields a type carries, and encodeFrame and decodeFrame both consult
 * them in one field order: version, id, name, flags or status, data. A new type or field therefore
 * has to be added to the predicates and to both functions alike. The builders at the end only fill
 * in fields; bounds are checked when the frame is encoded.
 */
#include "platform/dde/frame.hpp"

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

namespace zeq::dde {

namespace {

// The upper end of the valid type range, so a type added after TERMINATE has to move this too.
constexpr std::uint8_t kLastType = static_cast<std::uint8_t>(FrameType::terminate);

// CONNECT is left out although it has a name: its topic follows the version byte and is handled
// separately.
bool hasItem(FrameType t) {
  return t == FrameType::poke || t == FrameType::adviseStart || t == FrameType::adviseStop || t == FrameType::request ||
         t == FrameType::adviseData;
}
bool hasData(FrameType t) {
  return t == FrameType::poke || t == FrameType::execute || t == FrameType::data || t == FrameType::adviseData;
}
bool hasId(FrameType t) {
  return t != FrameType::connect && t != FrameType::connected && t != FrameType::refused && t != FrameType::terminate;
}
bool hasStatus(FrameType t) { return t == FrameType::ack || t == FrameType::adviseAck; }

bool validStatus(std::uint8_t s) { return s <= static_cast<std::uint8_t>(Status::busy); }

// Reads a str field; false with `error` set when it does not fit its bound or the packet.
bool readName(bytes::ByteReader& in, std::string& out, const char* what, std::string& error) {
  const std::uint16_t size = in.u16();
  if (in.failed()) return false;
  // The bound is tested before the rest of the packet, so an overlong name is reported with its
  // size even when the packet is cut short.
  if (size > kMaxNameSize) {
    error = std::string(what) + " of " + std::to_string(size) + " bytes (at most 255)";
    return false;
  }
  // False with `error` left empty means truncation, which decodeFrame puts into words.
  if (size > in.remaining()) return false;
  out.resize(size);
  in.chars(std::span<char>(out.data(), out.size()));
  return true;
}

bool readData(bytes::ByteReader& in, std::string& out, std::string& error) {
  const std::uint32_t size = in.u32();
  // Tested before the resize, so a length claiming gigabytes in a short packet allocates nothing.
  if (in.failed() || size > in.remaining()) return false;
  if (size == 0) {
    error = "data without its terminating NUL";
    return false;
  }
  out.resize(size);
  in.chars(std::span<char>(out.data(), out.size()));
  if (out.back() != '\0') {
    error = "data without its terminating NUL";
    return false;
  }
  // The text "abc" arrives as length 4 with the bytes a, b, c, 0 and leaves as three characters.
  out.pop_back();
  return true;
}

}  // namespace

bool sentByClient(FrameType type) {
  switch (type) {
    case FrameType::connect:
    case FrameType::poke:
    case FrameType::execute:
    case FrameType::adviseStart:
    case FrameType::adviseStop:
    case FrameType::request:
    case FrameType::adviseAck:
    case FrameType::terminate: return true;
    default: return false;
  }
}

// As the complement of the client's list, this also holds for a value outside the enumeration;
// decodeFrame rejects those first.
bool sentByServer(FrameType type) { return type == FrameType::terminate || !sentByClient(type); }

std::string frameTypeName(std::uint8_t type) {
  static const char* const names[] = {"CONNECT", "CONNECTED", "REFUSED", "POKE",    "EXECUTE", "ADVSTART", "ADVSTOP",
                                      "REQUEST", "ACK",       "DATA",    "ADVDATA", "ADVACK",  "TERMINATE"};
  // Types count from 1 and the table from 0: 13 gives names[12], while 0 and 14 give "frame 0" and
  // "frame 14".
  if (type >= 1 && type <= kLastType) return names[type - 1];
  return "frame " + std::to_string(type);
}

std::vector<std::uint8_t> encodeFrame(const Frame& f) {
  const FrameType t = f.type;
  const auto raw = static_cast<std::uint8_t>(t);
  if (raw < 1 || raw > kLastType) return {};
  const bool named = hasItem(t) || t == FrameType::connect;
  if (named && f.name.size() > kMaxNameSize) return {};
  if (hasStatus(t) && !validStatus(static_cast<std::uint8_t>(f.status))) return {};
  if (t == FrameType::adviseStart && (f.flags & ~kAdviseFlagMask) != 0) return {};

  // The exact size is summed before anything is written: a POKE of item "A1" with text "abc" takes
  // 1 + 4 + (2 + 2) + (4 + 3 + 1) = 17 bytes.
  std::size_t size = 1;
  if (t == FrameType::connect) size += 1;
  if (hasId(t)) size += 4;
  if (named) size += 2 + f.name.size();
  if (hasData(t)) size += 4 + f.text.size() + 1;
  if (t == FrameType::adviseStart || hasStatus(t)) size += 1;
  if (size > kMaxFrameSize) return {};

  std::vector<std::uint8_t> out(size);
  bytes::ByteWriter w(out);
  w.u8(raw);
  if (t == FrameType::connect) w.u8(kProtocolVersion);
  if (hasId(t)) w.u32(f.id);
  if (named) {
    w.u16(static_cast<std::uint16_t>(f.name.size()));
    w.chars(f.name);
  }
  if (t == FrameType::adviseStart) w.u8(f.flags);
  if (hasStatus(t)) w.u8(static_cast<std::uint8_t>(f.status));
  if (hasData(t)) {
    w.u32(static_cast<std::uint32_t>(f.text.size() + 1));
    w.chars(f.text);
    w.u8(0);
  }
  // Catches the sum above and the writes drifting apart when a field is changed in only one of
  // them.
  if (w.failed() || w.position() != size) return {};
  return out;
}

std::optional<Frame> decodeFrame(std::span<const std::uint8_t> packet, std::string& error) {
  error.clear();
  if (packet.empty()) {
    error = "an empty packet";
    return std::nullopt;
  }
  if (packet.size() > kMaxFrameSize) {
    error = "a packet of " + std::to_string(packet.size()) + " bytes (at most 65536)";
    return std::nullopt;
  }
  bytes::ByteReader in(packet);
  const std::uint8_t raw = in.u8();
  const std::string name = frameTypeName(raw);
  if (raw < 1 || raw > kLastType) {
    error = "unknown frame type " + std::to_string(raw);
    return std::nullopt;
  }
  Frame f;
  f.type = static_cast<FrameType>(raw);
  const FrameType t = f.type;
  auto fail = [&](std::string why) {
    error = name + ": " + (why.empty() ? "the frame ends inside its fields" : why);
    return std::nullopt;
  };
  std::string why;
  if (t == FrameType::connect) {
    f.version = in.u8();
    // A missing version byte skips this test, so the error speaks of a cut frame and not of a
    // version nobody sent.
    if (!in.failed() && f.version != kProtocolVersion)
      return fail("version " + std::to_string(f.version) + " (this side speaks 1)");
    if (!readName(in, f.name, "topic", why)) return fail(why);
  }
  // A short read is not reported here; the in.failed() test after the last field catches it.
  if (hasId(t)) f.id = in.u32();
  if (hasItem(t) && !readName(in, f.name, "item", why)) return fail(why);
  if (t == FrameType::adviseStart) {
    f.flags = in.u8();
    if (!in.failed() && (f.flags & ~kAdviseFlagMask) != 0)
      return fail("advise flags " + std::to_string(f.flags) + " (only 1 and 2 exist)");
  }
  if (hasStatus(t)) {
    const std::uint8_t s = in.u8();
    if (!in.failed() && !validStatus(s)) return fail("status " + std::to_string(s) + " (0, 1 or 2)");
    f.status = static_cast<Status>(s);
  }
  if (hasData(t) && !readData(in, f.text, why)) return fail(why);
  if (in.failed()) return fail({});
  if (in.remaining() != 0) return fail(std::to_string(in.remaining()) + " bytes left over");
  return f;
}

Frame connectFrame(std::string_view topic) {
  Frame f;
  f.type = FrameType::connect;
  // encodeFrame writes the constant whatever stands here; setting it makes the frame compare equal
  // to its decoded copy.
  f.version = kProtocolVersion;
  f.name = topic;
  return f;
}

Frame bareFrame(FrameType type) {
  Frame f;
  f.type = type;
  return f;
}

Frame transactionFrame(FrameType type, std::uint32_t txid, std::string_view item, std::string_view text,
                       std::uint8_t flags) {
  Frame f;
  f.type = type;
  f.id = txid;
  if (type == FrameType::execute) {
    f.text = text;
  } else {
    // Arguments the type has no field for are dropped silently, such as a text given with REQUEST.
    f.name = item;
    if (type == FrameType::poke) f.text = text;
    if (type == FrameType::adviseStart) f.flags = flags;
  }
  return f;
}

Frame ackFrame(FrameType type, std::uint32_t id, Status status) {
  Frame f;
  f.type = type;
  f.id = id;
  f.status = status;
  return f;
}

Frame dataFrame(std::uint32_t txid, std::string_view text) {
  Frame f;
  f.type = FrameType::data;
  f.id = txid;
  f.text = text;
  return f;
}

Frame adviseDataFrame(std::uint32_t seq, std::string_view item, std::string_view text) {
  Frame f;
  f.type = FrameType::adviseData;
  f.id = seq;
  f.name = item;
  f.text = text;
  return f;
}

}  // namespace zeq::dde
