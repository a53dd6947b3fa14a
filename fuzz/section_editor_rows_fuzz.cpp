// Any bytes as a data file in the stand-in editor: saved unchanged they come back byte for
// byte; with new rows around the unchanged ones, or with every row rewritten (levels
// brought into 0-11), a save that is not refused reads back as the same rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tools/section_editor/section_rows.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zeq::section_editor::SectionRows;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SectionRows rows;
  rows.load(bytes);
  std::string problem;
  const std::optional<std::string> same = rows.serialize(problem);
  require(same && *same == bytes);
  (void)rows.pageCount();

  // Unchanged rows between new ones keep their text (one that would be read as the marks
  // of the line before it is rewritten).
  SectionRows mixed;
  mixed.load(bytes);
  mixed.setText(mixed.insert(0), "first");
  mixed.setText(mixed.insert(mixed.size() / 2 + 1), "middle");
  mixed.setText(mixed.insert(mixed.size()), "last");
  if (const std::optional<std::string> out = mixed.serialize(problem)) {
    SectionRows back;
    back.load(*out);
    require(back.size() == mixed.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      std::string text = mixed.rows()[i].text;
      while (!text.empty() && std::string_view(" \t\r\n\v\f").find(text.back()) != std::string_view::npos)
        text.pop_back();
      require(back.rows()[i].text == text);
    }
  }

  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows.setLevel(i, rows.rows()[i].level);
    rows.setText(i, rows.rows()[i].text + " ");
  }
  const std::optional<std::string> rewritten = rows.serialize(problem);
  if (!rewritten) {
    require(!problem.empty());
    return 0;
  }
  SectionRows again;
  again.load(*rewritten);
  require(again.size() == rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    require(again.rows()[i].level == rows.rows()[i].level);
    // White space on the right carries no meaning: the reader trims it.
    std::string text = rows.rows()[i].text;
    while (!text.empty() && std::string_view(" \t\r\n\v\f").find(text.back()) != std::string_view::npos)
      text.pop_back();
    require(again.rows()[i].text == text);
  }
  return 0;
}
