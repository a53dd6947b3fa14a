#pragma once
// A TagSource over a script of tokens, for building element trees without a parser, and
// the recording sinks the tree tests read back.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/line_layout.hpp"
#include "model/model_trace.hpp"
#include "model/print_sinks.hpp"
#include "model/tag_source.hpp"
#include "platform/trace/trace.hpp"

namespace zeq::testing_support {

// One token: a start or end tag, the character data that came before it, and the
// attributes of a start tag.
struct Token {
  bool start = true;
  int id = 0;
  std::string textBefore;
  std::vector<std::pair<std::string, std::string>> attributes;
};

inline Token S(int id, std::string textBefore = {}, std::vector<std::pair<std::string, std::string>> attrs = {}) {
  return Token{true, id, std::move(textBefore), std::move(attrs)};
}
inline Token E(int id, std::string textBefore = {}) { return Token{false, id, std::move(textBefore), {}}; }

class ScriptedTagSource final : public TagSource {
 public:
  explicit ScriptedTagSource(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  int nextTag(bool& start, int& tagId) override {
    if (pushedBack_) {
      pushedBack_ = false;
      start = lastStart_;
      tagId = lastId_;
      return 1;
    }
    if (next_ >= tokens_.size()) return 0;
    const Token& token = tokens_[next_++];
    store_.text += token.textBefore;
    if (token.start) {
      for (const auto& [name, value] : token.attributes)
        store_.pairs.push_back({pool_.internCountedString(name), pool_.internDigitCountedString(value)});
    }
    lastStart_ = start = token.start;
    lastId_ = tagId = token.id;
    return 1;
  }
  void ungetTag() override { pushedBack_ = true; }
  void clearPendingText() override {
    if (!pushedBack_) store_.clear();
  }
  ParseTextStore& textStore() override { return store_; }
  const StringPool& stringPool() const override { return pool_; }
  LineFormatter& formatter() override { return formatter_; }
  AttributeStack& attributeStack() override { return attributes_; }
  int inputLevel() const override { return 1; }

  // Reads the first token, which must be a start tag (the caller's part in a parse).
  int takeStart() {
    bool start = false;
    int id = -1;
    if (nextTag(start, id) == 0 || !start) return -1;
    return id;
  }
  std::size_t consumed() const { return next_; }

 private:
  std::vector<Token> tokens_;
  std::size_t next_ = 0;
  bool pushedBack_ = false;
  bool lastStart_ = false;
  int lastId_ = 0;
  ParseTextStore store_;
  StringPool pool_;
  AttributeStack attributes_;
  LineFormatter formatter_{attributes_};
};

// Keeps every printed line as its characters from the start cell on.
class RecordingPrint final : public PrintCallback {
 public:
  explicit RecordingPrint(int letter = sink_letter::kCout) : letter_(letter) {}
  int letter() const override { return letter_; }
  std::vector<std::string> lines;

 protected:
  void print(int, std::span<const TextAtr> line, int) override {
    std::string text;
    for (const TextAtr& cell : line) text.push_back(static_cast<char>(cell.character));
    lines.push_back(text);
  }

 private:
  int letter_;
};

// Events as readable strings: "kind id [text] [value]".
class RecordingEvents final : public ExportEventSink {
 public:
  std::vector<std::string> events;
  int event(int kind, int tagId, std::optional<std::string_view> nameOrText,
            std::optional<std::string_view> value) override {
    std::string e = std::to_string(kind) + " " + std::to_string(tagId);
    if (nameOrText) e += " [" + std::string(*nameOrText) + "]";
    if (value) e += " =" + std::string(*value);
    events.push_back(e);
    return static_cast<int>(events.size());
  }
};

// Line-form output: each text, and "<eol>" for a line end.
class RecordingLines final : public ExportLineSink {
 public:
  std::vector<std::string> items;
  int line(const LineInfo*, std::optional<std::string_view> text, int endOfLine) override {
    if (text) items.emplace_back(*text);
    if (endOfLine != 0) items.emplace_back("<eol>");
    return 1;
  }
};

// The model trace lines without their component prefix.
inline std::vector<std::string> modelLines(const trace::Capture& capture) {
  const std::string prefix = std::string(kModelTraceComponent) + ": ";
  std::vector<std::string> out;
  for (const std::string& l : capture.lines()) {
    out.push_back(l.compare(0, prefix.size(), prefix) == 0 ? l.substr(prefix.size()) : l);
  }
  return out;
}

}  // namespace zeq::testing_support
