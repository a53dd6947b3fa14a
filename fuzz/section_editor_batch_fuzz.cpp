// Any bytes as a data file put through the editor's batch runs: no run reads outside the
// text, every line a run leaves keeps one mark per character, the header area is never
// changed, and renumbering twice changes nothing the second time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/section_editor/batch_runs.hpp"
#include "tools/section_editor/spelling.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

using namespace zeq::section_editor;

void checkLines(const SectionText& text, std::size_t headerLines, const SectionText& read) {
  require(text.lines().size() >= headerLines);
  for (std::size_t i = 0; i < headerLines && i < text.lines().size(); ++i)
    require(text.lines()[i].text == read.lines()[i].text && text.lines()[i].marks == read.lines()[i].marks);
  for (const TextLine& l : text.lines()) {
    require(l.marks.size() == l.text.size());
    for (const WordSpan& w : wordsToCheck(l.text)) require(w.column + w.length <= l.text.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SectionText read = SectionText::parse(bytes);
  const std::size_t header = read.headerLineCount();

  SectionText notes = read;
  (void)dropSpecNotes(notes);
  checkLines(notes, header, read);

  SectionText numbered = read;
  (void)renumber(numbered);
  checkLines(numbered, header, read);
  require(renumber(numbered) == 0);

  SectionText wrapped = read;
  (void)reformat(wrapped, lineLengthOf(660));
  checkLines(wrapped, header, read);

  SectionText replaced = read;
  (void)replaceAll(replaced, "a", "bc", {false, true});
  checkLines(replaced, header, read);

  SectionText standards = read;
  for (const CitedStandard& s : findStandards(standards)) {
    for (const StandardPlace& p : s.places) require(p.line < standards.lines().size());
    (void)changeStandard(standards, s.designation, s.designation + "-99");
  }
  checkLines(standards, header, read);
  return 0;
}
