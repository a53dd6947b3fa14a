#pragma once
// The parse-and-build preamble of the model tests: an element read from a token script
// as a parse reads it (the caller takes the start tag, the element reads the rest), and
// a whole text through the parser into line-pair text.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "model/sgml_parser.hpp"
#include "model/tag_tree.hpp"
#include "tests/support/scripted_tag_source.hpp"

namespace zeq::testing_support {

// Takes the script's first start tag and builds that element from the rest:
// Element(source, id, args...). The source must outlive the element (its formatter and
// string pool serve the tree).
template <class Element, class... Args>
std::unique_ptr<Element> buildElement(ScriptedTagSource& source, Args&&... args) {
  const int id = source.takeStart();
  EXPECT_GE(id, 0) << "the script does not begin with a start tag";
  return std::make_unique<Element>(source, id, std::forward<Args>(args)...);
}

// A plain element at the top of its tree.
inline std::unique_ptr<Tag> buildTag(ScriptedTagSource& source, int* privacyFlag = nullptr) {
  return buildElement<Tag>(source, nullptr, privacyFlag);
}

// A full parse of `text` into line-pair text: mode 0, English unless asked, with the
// caller's selection word.
struct ParsedText {
  explicit ParsedText(std::string_view text, int language = 0, int selectionValue = 0) {
    parser.OpenBuffer(text);
    selection.selection() = selectionValue;
    rc = parser.ParseAndCopyText(language, 0, 0, &output, &length, 1, selection);
  }
  SGMLParser parser;
  ParseSelection selection;
  std::string output;
  std::size_t length = 0;
  int rc = -1;
};

}  // namespace zeq::testing_support
