#pragma once
// A deterministic structured master for the parser benchmarks and for manual runs: front
// matter, divisions, and sections whose bodies use the whole element vocabulary the
// parser lays out (paragraphs and sub-paragraphs, every kind of note, both languages,
// standards left for automatic tagging and tagged by hand, section references with their
// titles, nested lists, CALS tables with spans, superscripts, fractions, equations,
// options and empty fields). Section k is the same text whatever the section count, so a
// small master is the start of a large one.

#include <cstdint>
#include <string>

namespace zeq::bench {

struct MasterShape {
  int sections = 700;
  // Sections per division (the last division may hold fewer).
  int sectionsPerDivision = 25;
  std::uint32_t seed = 20061;
  // One paragraph per PART, short sentences and dense markup: every feature in a few
  // kilobytes per section (fuzz seeds, quick looks).
  bool compact = false;
};

// The whole master as code page 437 bytes.
std::string generateMaster(const MasterShape& shape);

// Section `index` (0-based) of the master of that shape as a structured section file of
// its own: the document type line, then the section element as the master holds it.
std::string generateSectionFile(const MasterShape& shape, int index);

// generateMaster written to `path` (created or truncated): 0, or -1 when the file cannot
// be written.
int writeMaster(const std::string& path, const MasterShape& shape);

}  // namespace zeq::bench
