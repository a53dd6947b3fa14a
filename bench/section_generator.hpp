#pragma once
// Deterministic native sections (line-pair text, code page 437, CR LF) for the structure
// list and compare benchmarks: a format line, a header, three PARTs with paragraph titles,
// numbered items at levels 1-4 over several lines, editor's notes, text runs and blank
// lines, some of them with attribute lines. A section is kept as a list of blocks so that
// edited versions can be derived from it; each block is one or two structure-list
// elements and renders to the same bytes wherever it stands.

#include <cstdint>
#include <string>
#include <vector>

namespace zeq::bench {

struct SectionShape {
  std::uint32_t seed = 3300;
  // Structure-list elements wanted, header and trailer included (roughly: whole
  // paragraphs are added until the count is reached).
  int elements = 400;
  bool french = false;
};

struct SectionBlock {
  enum class Kind {
    Blank,      // one empty line
    Part,       // "PART n TITLE", bold
    TitleItem,  // format-0 block: paragraph title in the margin, first item from column 22
    Item,       // numbered item at a level 1-4
    Note,       // "SPEC NOTE" / "RÉDACTEUR" paragraph at level 1
    Text,       // a blank line, then a run of plain text lines
  };
  Kind kind = Kind::Blank;
  int level = 0;       // items and notes
  std::string number;  // ".3" for items, "1.2" for titles, "1" for PARTs
  std::string title;   // PARTs and paragraph titles
  std::string words;   // the body text, unwrapped
  int boldWord = -1;   // index of a bold word in `words`, or -1

  // Structure-list elements the block gives: 2 for TitleItem and Text, else 1.
  int elements() const;
};

class GeneratedSection {
 public:
  bool french = false;
  std::vector<std::string> header;  // control-0 header lines
  std::vector<SectionBlock> body;   // starts with the blank line that ends the header

  // The stored bytes: format line, header, body.
  std::string text() const;
  // Structure-list elements: header, body blocks, trailer.
  int elementCount() const;
  // Physical lines of text() (format line, attribute lines included).
  int lineCount() const;
};

GeneratedSection generateSection(const SectionShape& shape);

struct EditCounts {
  int deleted = 0;
  int added = 0;
  int changed = 0;
  int moved = 0;
};

// A copy with about `percent` of the elements edited, at places spread over the body: each
// edit deletes, adds, changes (words replaced or a sentence added) or moves one block. The
// header and the PART lines stay. Deterministic for (section, percent, seed).
GeneratedSection scatteredEdit(const GeneratedSection& base, double percent, std::uint32_t seed,
                               EditCounts* counts = nullptr);

// A copy whose middle third (the blocks between the first and the last third, PART lines
// left where they stand) is shuffled as a whole; nothing else changes.
GeneratedSection middleReordered(const GeneratedSection& base, std::uint32_t seed);

}  // namespace zeq::bench
