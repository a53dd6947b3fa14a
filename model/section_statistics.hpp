#pragma once
// The element census of one section content, copied whole into the parser for the
// section filter dialog.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zeq {

// The element census of the last section content parsed: five blocks (whole section,
// PART 1, PART 2, PART 3, section-level spec notes) of six rows (paragraphs,
// subparagraphs, spec notes, other elements, text runs, tables) of five counters
// (private, public, neither, standard references, section references), then the totals.
struct SectionStatistics {
  static constexpr std::size_t kBlocks = 5;
  static constexpr std::size_t kRows = 6;
  static constexpr std::size_t kCounters = 5;
  using Row = std::array<std::int32_t, kCounters>;
  using Block = std::array<Row, kRows>;

  enum BlockIndex : std::size_t { kTotal = 0, kPart1 = 1, kPart2 = 2, kPart3 = 3, kNotes = 4 };
  enum RowIndex : std::size_t {
    kParagraphs = 0,
    kSubParagraphs = 1,
    kSpecNotes = 2,
    kOther = 3,
    kTextBlocks = 4,
    kTables = 5
  };
  enum CounterIndex : std::size_t { kPrivate = 0, kPublic = 1, kNeutral = 2, kStandardRefs = 3, kSectionRefs = 4 };

  std::array<Block, kBlocks> blocks{};
  std::int32_t standardRefTotal = 0;
  std::int32_t sectionRefTotal = 0;

  void clear() { *this = SectionStatistics{}; }
};

}  // namespace zeq
