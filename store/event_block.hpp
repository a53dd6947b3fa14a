#pragma once
// Event blocks: 976-byte blocks chained from offset 672. This version writes no events;
// it keeps one block in every project that holds a section and rewrites dirty blocks.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

namespace zeq {

struct EventBlock {
  static constexpr std::size_t kSize = 976;
  static constexpr std::uint8_t kEntriesPerBlock = 24;
  static constexpr std::array<std::uint8_t, 8> kMagic{'E', 'V', 'T', 0x11, 0, 1, 0xD0, 0x03};

  std::uint32_t nextDistance = 0;  // bytes from this block to the next, 0 = last
  std::uint8_t used = 0;           // entries in use
  std::uint8_t full = 0;
  std::uint16_t word14 = 0;
  std::array<std::uint8_t, 960> entries{};

  // The 968 bytes after the magic.
  void readBody(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  std::array<std::uint8_t, kSize> toBytes() const;
};

struct EventBlockChain {
  static constexpr int kMaxBlocks = 11;
  struct Link {
    std::uint32_t offset = 0;
    std::unique_ptr<EventBlock> block;
    bool dirty = false;
  };
  int count = 0;
  std::array<Link, kMaxBlocks> blocks;  // block n (1-based) at index n - 1
};

}  // namespace zeq
