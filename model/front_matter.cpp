/*
 * Builds the tree of a front or back matter element while reading it from the tag source. The
 * root's constructor drives the reading, and a table lookup by tag id picks the class of each
 * direct child, which then reads its own content from the same source.
 */
#include "model/front_matter.hpp"

namespace zeq {

namespace {

template <typename Element>
std::unique_ptr<Tag> make(TagSource& source, int tagId) {
  return std::make_unique<Element>(source, tagId);
}

using MakeChild = std::unique_ptr<Tag> (*)(TagSource&, int);

struct ChildClass {
  int tagId;
  MakeChild make;
};

constexpr ChildClass kChildClasses[] = {
    {6, make<Logo>},      {7, make<Effdt>},    {8, make<Pubttl>},    {9, make<Disclaim>},
    {10, make<Copyrt>},   {11, make<ZEQdesc>}, {17, make<Overview>}, {18, make<Newsltr>},
    {19, make<Glossary>}, {20, make<Revgrp>},  {21, make<LoR>},      {22, make<LoA>},
};

}  // namespace

std::unique_ptr<Tag> makeFrontMatterChild(TagSource& source, int tagId) {
  for (const ChildClass& kind : kChildClasses) {
    if (kind.tagId == tagId) return kind.make(source, tagId);
  }
  return std::make_unique<Tag>(source, tagId, nullptr, nullptr);
}

TagTop::TagTop(TagSource& source, int tagId) : Tag(source, tagId, AttributesOnly{}) {
  bool start = false;
  int id = 0;
  while (source.nextTag(start, id) != 0) {
    // Must come before the child is made, since the child's constructor reads on from the same
    // source and the text belongs ahead of it.
    takePendingText(source);
    // Each child reads up to its own end tag, so the next end tag here is the root's.
    if (start) appendChild(makeFrontMatterChild(source, id));
    // Runs after end tags too, so no text is left pending when the root is done.
    source.clearPendingText();
    if (!start) break;
  }
}

std::unique_ptr<TagTop> readFrontMatter(TagSource& source, int tagId) {
  return std::make_unique<TagTop>(source, tagId);
}

}  // namespace zeq
