#include "model/inline_elements.hpp"

#include "model/line_layout.hpp"

namespace zeq {

namespace {

constexpr int kEngId = 55;
constexpr int kFrId = 56;
constexpr int kDelId = 168;  // deleted text: never output

// Elements after which blanks before a punctuation mark are dropped: the references
// (49-52), `action` (60) and `empty` (61).
bool gluesPunctuation(int tagId) { return (tagId >= 49 && tagId <= 52) || tagId == 60 || tagId == 61; }

// The text without its leading blanks when they are followed by one of ".,;:".
std::string_view withoutBlanksBeforePunctuation(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == 0 || first == std::string_view::npos) return text;
  const char c = text[first];
  if (c == '.' || c == ',' || c == ';' || c == ':') return text.substr(first);
  return text;
}

}  // namespace

EFText::EFText(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {}

bool EFText::inLanguage(int language) const {
  return (language == 0 && tagId() == kEngId) || (language == 1 && tagId() == kFrId);
}

template <typename TextFn, typename ElementFn>
void EFText::forOutputChildren(TextFn text, ElementFn element) {
  int previousId = 0;  // the element just before, 0 after character data
  for (TagNode& node : children_) {
    if (const Text* t = node.text()) {
      if (gluesPunctuation(previousId)) {
        const std::string_view kept = withoutBlanksBeforePunctuation(t->getString());
        if (kept.size() != t->getString().size()) {
          text(Text(kept));
          previousId = 0;
          continue;
        }
      }
      text(*t);
      previousId = 0;
      continue;
    }
    Tag& child = *node.element();
    previousId = child.tagId();
    if (child.tagId() == kDelId) continue;
    element(child);
  }
}

void EFText::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  if (!inLanguage(language)) return;
  forOutputChildren([&](const Text& t) { t.outputTo(formatter, cb); },
                    [&](Tag& child) { child.outputTo(language, formatter, cb); });
}

void EFText::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  if (!inLanguage(language)) return;
  ExportLineSink* out = sink != nullptr ? sink : second;
  forOutputChildren(
      [&](const Text& t) {
        if (out != nullptr) t.printRaw(*out);
      },
      [&](Tag& child) { child.printText(language, sink, second); });
}

}  // namespace zeq
