// Any bytes as the plain text of an imported document. The first byte's low bit is the
// numbered flag, the rest is the text. Blocks are collected to the end of the text: each
// holds 1 to 120 entries, every level is 0-11 or the uncertainty note's 15, a note
// entry follows the item it belongs to, every text lies inside the parsed text, and the
// depth stays within 0-12.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/paragraph_parser.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 18)) return 0;
  const bool numbered = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  zeq::PARParse parser(text, numbered);
  zeq::ParagraphBlock block;
  std::size_t paragraphs = 0;
  for (;;) {
    const int got = parser.collectBlock(block);
    require(got == 0 || got == 1);
    require(parser.depth() >= 0 && parser.depth() <= zeq::PARParse::kMaxDepth);
    if (got == 0) {
      require(block.count == 0);
      break;
    }
    require(block.count >= 1 && block.count <= zeq::ParagraphBlock::kEntries);
    for (int i = 0; i < block.count; ++i) {
      const zeq::ParagraphEntry& e = block.entries[static_cast<std::size_t>(i)];
      if (e.flags == zeq::kUncertaintyNoteLevel) {
        require(i > 0 && block.entries[static_cast<std::size_t>(i - 1)].flags != zeq::kUncertaintyNoteLevel);
        require(parser.entryText(e) == zeq::kUncertaintyNoteText);
        require(e.length == static_cast<int>(zeq::kUncertaintyNoteText.size()));
        continue;
      }
      require(e.flags <= 11);
      require(e.length >= 0 && e.offset + static_cast<std::size_t>(e.length) <= text.size());
      require(parser.entryText(e).size() == static_cast<std::size_t>(e.length));
      ++paragraphs;
    }
    // Every paragraph but an empty line's takes at least one byte of its own, and each
    // line end is two, so the paragraphs are bounded by the text.
    require(paragraphs <= text.size() + 1);
  }
  require(parser.collectBlock(block) == 0);
  return 0;
}
