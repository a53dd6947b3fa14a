#pragma once
// Inline elements of the paragraph text. The language texts `eng` and `fr` hold the two
// versions of bilingual text side by side; each output keeps only its language's.

#include "model/tag_tree.hpp"

namespace zeq {

// `eng` (55) or `fr` (56).
class EFText final : public Tag {
 public:
  EFText(TagSource& source, int tagId, Tag* parent);

  std::string_view className() const override { return "EFText"; }

  // True when this element's text belongs to `language` (0 English, 1 French).
  bool inLanguage(int language) const;

  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;

 private:
  // Runs `text` and `element` over the children that are output, character data after an
  // inline reference, action or fill-in losing the blanks before a following punctuation.
  template <typename TextFn, typename ElementFn>
  void forOutputChildren(TextFn text, ElementFn element);
};

}  // namespace zeq
