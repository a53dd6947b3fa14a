// Any bytes as a data file in the section editor: saved unchanged they come back byte for
// byte; edits of every kind, steered by the bytes, never leave the text's bounds; undone
// they give back the bytes read; and a save of the edited text that is not refused reads
// back as the same lines with the same marks.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tools/section_editor/section_edits.hpp"

namespace {

using namespace zeq::section_editor;

void check(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "section_editor_text_fuzz: the check of line %d failed\n", line);
  std::abort();
}
#define require(condition) check(condition, __LINE__)

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string marksOf(const TextLine& line) {
  std::string m = line.marks.substr(0, trimmed(line.text).size());
  m.resize(trimmed(line.text).size(), kPlain);
  while (!m.empty() && m.back() == kPlain) m.pop_back();
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SectionText text = SectionText::parse(bytes);
  SaveProblem problem;
  const std::optional<std::string> same = text.serialize(problem);
  require(same && *same == bytes);

  SectionEdits edits(text, size % 2 == 1);
  // Edits at places the bytes choose, kept or out of bounds alike.
  std::size_t steps = 0;
  for (std::size_t i = 0; i + 3 < size && i < 64; i += 4) {
    const std::size_t n = text.lines().size() + 1;
    const TextPos a{data[i + 1] % n, data[i + 2] % 24u};
    const TextPos b{data[(i + 2) % size] % n, data[i + 3] % 24u};
    EditRefusal r = EditRefusal::nothing;
    switch (data[i] % 12) {
      case 0: r = edits.insertText(a, std::string(1, static_cast<char>(data[i + 3] | 0x20))); break;
      case 1: r = edits.erase(a, b); break;
      case 2: r = edits.splitLine(a); break;
      case 3: r = edits.joinWithNext(a.line); break;
      case 4: r = edits.toggleBold(a, b); break;
      case 5: r = edits.toggleUnderline(a, b); break;
      case 6: r = edits.changeLevel(a.line, b.line, data[i + 3] % 3 == 0 ? -1 : 1); break;
      case 7: r = edits.setKind(a.line, b.line, static_cast<LineKind>(data[i + 3] % 4)); break;
      case 8: r = edits.insertLine(a.line); break;
      case 9: r = edits.deleteLines(a.line, b.line); break;
      case 10: r = edits.insertText(a, "pasted\r\nlines\n"); break;
      case 11: {
        const std::string what(1, static_cast<char>(data[i + 3] | 0x20));
        if (std::optional<Found> f = edits.find(what, a, {.matchCase = data[i + 3] % 2 == 0}))
          r = edits.replace(*f, "xy");
        break;
      }
    }
    steps += r == EditRefusal::none ? 1 : 0;
  }
  const SectionText edited = text;
  const std::optional<std::string> saved = text.serialize(problem);
  if (saved) {
    const SectionText back = SectionText::parse(*saved);
    require(back.lines().size() == edited.lines().size());
    for (std::size_t i = 0; i < back.lines().size(); ++i) {
      const TextLine& was = edited.lines()[i];
      const TextLine& now = back.lines()[i];
      require(now.level == was.level);
      if (was.unchanged()) continue;
      require(now.text == trimmed(was.text));
      require(marksOf(now) == marksOf(was));
    }
  }
  std::size_t undone = 0;
  while (edits.undo() == EditRefusal::none) ++undone;
  require(undone <= steps);
  const std::optional<std::string> back = text.serialize(problem);
  require(back && *back == bytes);
  return 0;
}
