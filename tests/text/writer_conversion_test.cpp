// The writers' own ways through composeLine: characters converted a run at a time and
// changeAttributes called only where the marks change must give the bytes of the
// framework's character-by-character way, for every writer.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "text/editor_format_writer.hpp"
#include "text/export_framework.hpp"
#include "text/html_writer.hpp"
#include "text/rtf_writer.hpp"

namespace {

using zeq::DEList;
using zeq::DocExport;

// Holds a factory and not a writer, so each comparison can start with a fresh writer that carries
// no state over from an earlier line.
struct WriterKind {
  const char* name;
  std::function<std::unique_ptr<DocExport>()> make;
};

const std::vector<WriterKind>& writerKinds() {
  static const std::vector<WriterKind> kinds = {
      {"rtf", [] { return std::make_unique<zeq::WordExport>(nullptr); }},
      {"html", [] { return std::make_unique<zeq::HTMLExport>(nullptr, zeq::kStandardFormat); }},
      {"editor", [] { return std::make_unique<zeq::ZEQEditExport>(nullptr); }},
  };
  return kinds;
}

TEST(WriterConversion, ATextConvertsAsItsCharactersDoOneByOne) {
  std::string every;
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  // Adding byte by byte keeps the zero byte in the text.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  const std::string texts[] = {every, "plain words only", "{\\b} <a href=\"x\">&amp;</a> [__]", ""};
  for (const WriterKind& kind : writerKinds()) {
    SCOPED_TRACE(kind.name);
    const std::unique_ptr<DocExport> w = kind.make();
    for (const std::string& text : texts) {
      std::string byCharacter;
      for (const char c : text) byCharacter += w->convertChar(c);
      std::string oneByOne;
      for (const char c : text) w->appendConverted(oneByOne, c);
      // The text already in the string must survive, which shows that the conversion appends and
      // does not overwrite.
      std::string whole = "kept ";
      w->appendConvertedText(whole, text);
      EXPECT_EQ(oneByOne, byCharacter);
      EXPECT_EQ(whole, "kept " + byCharacter);
    }
  }
}

// The marks run parallel to the text, column by column: eight blanks and "****" cover "bold" in
// "Provide bold words here.". They may be shorter or longer than the text.
struct LineCase {
  const char* name;
  std::string text;
  std::string marks;
};

const LineCase kLines[] = {
    {"plain", "The contractor shall provide the work.", ""},
    {"a bold word", "Provide bold words here.", "        ****"},
    {"every attribute in turn", "mixed *_% marks and more", "*_%*_%*_%*_%***__**%%  *"},
    {"marks from the first column", "Underlined start", "__________"},
    {"blank fields", "[______] at the start, [______] inside and [___ not one", "  **********    ____"},
    {"a field under marks", "A field [______] marked", "%%%%%%%%%%%%%%%%%%%%%%%"},
    {"marks past the text", "short", "*************"},
    {"marks past a text ending in blanks", "ab  ", "**__****"},
    {"only marks", "", "***"},
    {"group and control characters", "braces {x} \\ back\\slash", "   ***      **"},
    {"entities and markup", "<html> & \"quoted\" [x] >", "__  **"},
    {"code page 437 bytes",
     "caf\x82 \xB0 20\xF8" "C \xF1" "5mm \xFF end \x7F", "     **  ___"},
    {"control bytes", "\x01\x1F tab\there\x0B", "  *"},
};

// The composed lines of one line, with the writer's own way or the framework's.
std::vector<std::string> composed(const WriterKind& kind, bool runs, int paragraphs, const LineCase& c, char pad,
                                  int lineBreak) {
  const std::unique_ptr<DocExport> w = kind.make();
  // Passing false turns the writer's own way off; passing true leaves the writer's default as it
  // is and does not force it on.
  w->attributeCallsAtChangesOnly = runs && w->attributeCallsAtChangesOnly;
  w->paragraphMode = paragraphs;
  w->setOutput(std::make_unique<DEList>());
  std::string out = "before ";
  w->composeLine(c.text, c.marks, out, lineBreak, pad, nullptr);
  std::vector<std::string> lines(w->output->lines().begin(), w->output->lines().end());
  // What composeLine leaves in the caller's string is compared as well, as one more line with a
  // tag of its own.
  lines.push_back("out: " + out);
  return lines;
}

TEST(WriterConversion, ComposedLinesAreTheSameWithRunsAsCharacterByCharacter) {
  for (const WriterKind& kind : writerKinds()) {
    // If a writer had this off by default, both sides below would take the same way and their
    // equality would prove nothing.
    EXPECT_TRUE(kind.make()->attributeCallsAtChangesOnly) << kind.name;
    for (const LineCase& c : kLines) {
      for (const int paragraphs : {0, 1}) {
        // With 3 writers, 13 lines, 2 paragraph modes, 3 pads and 2 break values, this makes 468
        // comparisons.
        for (const char pad : {' ', '\xB0', '\0'}) {
          for (const int lineBreak : {0, 1}) {
            // The pad is shown as a number because 0xB0 and the zero byte do not print; the cast
            // keeps 0xB0 at 176 where char is signed.
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name + ", paragraphs " + std::to_string(paragraphs) +
                         ", pad " + std::to_string(static_cast<unsigned char>(pad)) + ", break " +
                         std::to_string(lineBreak));
            EXPECT_EQ(composed(kind, true, paragraphs, c, pad, lineBreak),
                      composed(kind, false, paragraphs, c, pad, lineBreak));
          }
        }
      }
    }
  }
}

}  // namespace
