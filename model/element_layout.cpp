/*
 * Lays one element or piece of character data out as a single line by handing the formatter a
 * callback in which the node prints itself. It also searches an element depth first for its first
 * matching text; the accumulator carries the result through the recursion and stops it once
 * filled.
 */
#include "model/element_layout.hpp"

#include "model/line_layout.hpp"
#include "model/tag_tree.hpp"

namespace zeq {

namespace {

void collectInto(Tag& element, int idFilter, int depth, int currentId, bool remove, std::string& accumulator) {
  ChildList& children = element.childList();
  for (std::size_t i = 0; i < children.size() && depth >= 0 && accumulator.empty(); ++i) {
    if (const Text* text = children[i].text()) {
      if (idFilter != 0 && idFilter != currentId) continue;
      accumulator = text->getString();
      // The return below must follow at once, because the erase shifts the later nodes down and
      // index i no longer names the same one.
      if (remove) children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
    if (depth > 0) {
      Tag& child = *children[i].element();
      // The child's own id becomes the current id, so the filter tests the element that directly
      // holds the text.
      collectInto(child, idFilter, depth - 1, child.tagId(), remove, accumulator);
    }
  }
}

}  // namespace

int layoutElementToLine(LineFormatter& formatter, Tag& element, LineRecord& record, int language, PrintCallback& sink) {
  return formatter.layoutToLine(record, sink, [&](PrintCallback& cb) { element.outputTo(language, formatter, cb); });
}

int layoutElementToLine(LineFormatter& formatter, const Text& text, LineRecord& record, PrintCallback& sink) {
  return formatter.layoutToLine(record, sink, [&](PrintCallback& cb) { text.outputTo(formatter, cb); });
}

Text collectText(Tag& element, int idFilter, int depth, int currentId, bool remove, std::string& accumulator) {
  if (accumulator.empty()) collectInto(element, idFilter, depth, currentId, remove, accumulator);
  return Text(std::string_view(accumulator));
}

}  // namespace zeq
