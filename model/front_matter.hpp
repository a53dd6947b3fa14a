#pragma once
// The front matter (`front`) and back matter (`bm`) of a master: read into a tree of
// their own for the hierarchy dump, never into section text. The root's direct children
// of the known kinds get classes of their own so the dump names them; everything below
// them is built by the ordinary child factory.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

#include "model/tag_tree.hpp"

namespace zeq {

// The root of one front or back matter tree (tag id 3 or 5). It takes its attributes
// once, stays at privacy 3 and keeps no statistics of its children.
class TagTop final : public Tag {
 public:
  // Reads the content of the element whose start tag was just read, up to its end tag
  // (or the end of input).
  TagTop(TagSource& source, int tagId);
  std::string_view className() const override { return "TagTop"; }
};

// A class name as a template argument, so each front-matter kind is its own class.
template <std::size_t N>
struct FrontMatterName {
  char text[N]{};
  constexpr FrontMatterName(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// A direct child of a front or back matter root: a Tag that reads its own content with
// no parent and no privacy flag (privacy 3), told apart only by its class name.
template <FrontMatterName Name>
class FrontMatterElement final : public Tag {
 public:
  FrontMatterElement(TagSource& source, int tagId) : Tag(source, tagId, nullptr, nullptr) {}
  std::string_view className() const override { return Name.view(); }
};

using Logo = FrontMatterElement<"Logo">;          // 6
using Effdt = FrontMatterElement<"Effdt">;        // 7
using Pubttl = FrontMatterElement<"Pubttl">;      // 8
using Disclaim = FrontMatterElement<"Disclaim">;  // 9
using Copyrt = FrontMatterElement<"Copyrt">;      // 10
using ZEQdesc = FrontMatterElement<"ZEQdesc">;    // 11
using Overview = FrontMatterElement<"Overview">;  // 17
using Newsltr = FrontMatterElement<"Newsltr">;    // 18
using Glossary = FrontMatterElement<"Glossary">;  // 19
using Revgrp = FrontMatterElement<"Revgrp">;      // 20
using LoR = FrontMatterElement<"LoR">;            // 21
using LoA = FrontMatterElement<"LoA">;            // 22

// The element for a start tag directly inside a front or back matter root: the class of
// its kind, or a plain Tag (no parent, privacy 3) for any other id. It reads its content.
std::unique_ptr<Tag> makeFrontMatterChild(TagSource& source, int tagId);

// The tree of a `front` or `bm` element whose start tag was just read from `source`.
std::unique_ptr<TagTop> readFrontMatter(TagSource& source, int tagId);

}  // namespace zeq
