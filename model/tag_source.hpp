#pragma once
// What the element tree reads from the parser while it builds itself: the token stream
// with its pushback, the character data and attribute pairs taken with the last token,
// the attribute pool, and the layout state every formatted walk goes through. The parser
// implements it; tests script it.

#include <cstdint>
#include <string>
#include <vector>

#include "model/string_pool.hpp"

namespace zeq {

class AttributeStack;
class LineFormatter;

// One attribute of an element: offsets into the StringPool (value 0: no value).
struct AttributePair {
  std::int32_t name = 0;
  std::int32_t value = 0;
};

// The character data (entities translated) and attribute pairs taken with the last token.
struct ParseTextStore {
  std::string text;
  std::vector<AttributePair> pairs;
  void clear() {
    text.clear();
    pairs.clear();
  }
};

class TagSource {
 public:
  virtual ~TagSource() = default;
  // 1 with the next token (start tag or end tag, and its tag id), 0 at the end of input.
  virtual int nextTag(bool& start, int& tagId) = 0;
  // The next nextTag returns the same token again.
  virtual void ungetTag() = 0;
  // Empties the text store's text and pairs, unless a token is pushed back.
  virtual void clearPendingText() = 0;
  virtual ParseTextStore& textStore() = 0;
  virtual const StringPool& stringPool() const = 0;
  virtual LineFormatter& formatter() = 0;
  virtual AttributeStack& attributeStack() = 0;
  // The tokenizer's open input level (1 main input, 2-3 entity files) for indented traces.
  virtual int inputLevel() const = 0;
  // Whether the layouts elements make while they are built only for their later output
  // (table column widths, paragraph titles) are wanted. False for a parse that lays
  // nothing out, dumps and traces nothing and counts no skipped elements: it reads only
  // the header, statistics and citations, which those layouts do not change.
  virtual bool layoutWanted() const { return true; }
};

}  // namespace zeq
