#pragma once
// A writer that logs every callback of the export framework with its arguments, for tests
// that pin the order of the callbacks. Each entry reads name(arg, ...) with strings quoted
// (bytes outside printable ASCII as \xHH) and, for callbacks with a result, " -> result".
// String arguments are logged as they are on entry.
//
// Apart from logging it keeps the framework's defaults, with two exceptions that make the
// composed text readable in a trace: convertChar gives the character itself (echoChars)
// and changeAttributes returns the new state (trackAttributes). Both can be turned off.

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/export_framework.hpp"

namespace zeq::test_support {

inline std::string traceQuote(std::string_view s) {
  std::string r = "\"";
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      r += '\\';
      r += ch;
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      r += hex;
    } else {
      r += ch;
    }
  }
  return r + "\"";
}

// The logging of every framework callback over either base: the parse route's DocExport
// or the structure list's emission.
template <class Base>
class CallbackRecorder : public Base {
 public:
  explicit CallbackRecorder(int readMode) : Base(readMode) {}

  bool echoChars = true;
  bool trackAttributes = true;
  std::vector<std::string> calls;

  // The log without the entries of the named callbacks (e.g. the per-character ones).
  std::vector<std::string> callsExcept(std::initializer_list<std::string_view> names) const {
    std::vector<std::string> kept;
    for (const auto& c : calls) {
      const std::string_view name = std::string_view(c).substr(0, c.find('('));
      if (std::find(names.begin(), names.end(), name) == names.end()) kept.push_back(c);
    }
    return kept;
  }
  // The log without convertChar and changeAttributes.
  std::vector<std::string> structure() const { return callsExcept({"convertChar", "changeAttributes"}); }

  int emitLine(std::string& line) override {
    const std::string arg = traceQuote(line);
    const int r = Base::emitLine(line);
    log("emitLine", {arg}, std::to_string(r));
    return r;
  }
  void beginDocument() override { log("beginDocument", {}); }
  void endDocument() override { log("endDocument", {}); }
  void beginHeader() override { log("beginHeader", {}); }
  std::string closeHeader() override {
    std::string r = Base::closeHeader();
    log("closeHeader", {}, traceQuote(r));
    return r;
  }
  void formatHeaderLine(std::string& out, std::string text, std::string marks, int hasMarks) override {
    log("formatHeaderLine", {traceQuote(out), traceQuote(text), traceQuote(marks), std::to_string(hasMarks)});
    Base::formatHeaderLine(out, std::move(text), std::move(marks), hasMarks);
  }
  void prepareHeaderLine(std::string& text, int hasMarks) override {
    log("prepareHeaderLine", {traceQuote(text), std::to_string(hasMarks)});
  }
  void beginTrailer() override { log("beginTrailer", {}); }
  void endTrailer() override { log("endTrailer", {}); }
  void setLayoutMode(int layoutMode) override { log("setLayoutMode", {std::to_string(layoutMode)}); }
  void beginElement(int code, int first) override {
    log("beginElement", {std::to_string(code), std::to_string(first)});
  }
  std::string convertChar(char c) override {
    std::string r = echoChars ? std::string(1, c) : Base::convertChar(c);
    log("convertChar", {traceQuote(std::string(1, c))}, traceQuote(r));
    return r;
  }
  int changeAttributes(std::string& out, int oldAttr, int newAttr, int flush) override {
    const int r = trackAttributes ? newAttr : Base::changeAttributes(out, oldAttr, newAttr, flush);
    log("changeAttributes", {traceQuote(out), std::to_string(oldAttr), std::to_string(newAttr), std::to_string(flush)},
        std::to_string(r));
    return r;
  }
  void beginMarkup(std::string& out, int code) override { log("beginMarkup", {traceQuote(out), std::to_string(code)}); }
  void pushAttributes(std::string& out, int attr) override {
    log("pushAttributes", {traceQuote(out), std::to_string(attr)});
  }
  int popAttributes(std::string& out, int attr) override {
    const int r = Base::popAttributes(out, attr);
    log("popAttributes", {traceQuote(out), std::to_string(attr)}, std::to_string(r));
    return r;
  }
  int endMarkup(std::string& out, int code) override {
    const std::string arg = traceQuote(out);
    const int r = Base::endMarkup(out, code);
    log("endMarkup", {arg, std::to_string(code)}, std::to_string(r));
    return r;
  }
  void beginMetaElement() override { log("beginMetaElement", {}); }
  void endMetaElement() override { log("endMetaElement", {}); }
  void endComposedLine(std::string& line) override { log("endComposedLine", {traceQuote(line)}); }
  void closeAttributes(std::string& line, int attr) override {
    log("closeAttributes", {traceQuote(line), std::to_string(attr)});
  }
  void paragraphTitleLine(std::string& out) override { log("paragraphTitleLine", {traceQuote(out)}); }
  void afterItemNumber(std::string& out, int numberLength) override {
    log("afterItemNumber", {traceQuote(out), std::to_string(numberLength)});
  }
  void lineBreak(std::string& line) override { log("lineBreak", {traceQuote(line)}); }
  void endElementText(std::string& out) override { log("endElementText", {traceQuote(out)}); }
  void continueItem(std::string& out) override {
    log("continueItem", {traceQuote(out)});
    Base::continueItem(out);
  }
  void beginPartTitle(std::string& out) override { log("beginPartTitle", {traceQuote(out)}); }
  void beginParagraphTitle(std::string& out) override { log("beginParagraphTitle", {traceQuote(out)}); }
  void afterHeaderLine() override { log("afterHeaderLine", {}); }
  void endBlankLine() override { log("endBlankLine", {}); }
  void insertPageNumber(int pageNumber, std::string& out) override {
    log("insertPageNumber", {std::to_string(pageNumber), traceQuote(out)});
  }
  int firstElementLine(std::string& line) override {
    const int r = Base::firstElementLine(line);
    log("firstElementLine", {traceQuote(line)}, std::to_string(r));
    return r;
  }

 protected:
  void log(const char* name, std::initializer_list<std::string> args, const std::string& result = {}) {
    std::string entry = name;
    entry += '(';
    bool first = true;
    for (const auto& a : args) {
      if (!first) entry += ", ";
      entry += a;
      first = false;
    }
    entry += ')';
    if (!result.empty()) entry += " -> " + result;
    calls.push_back(std::move(entry));
  }
};

class RecordingWriter : public CallbackRecorder<DocExport> {
 public:
  explicit RecordingWriter(int readMode = 0) : CallbackRecorder(readMode) {}

  void emitComposedLine(std::string& line, std::string& marks, ZEQDataLinePair* extra) override {
    log("emitComposedLine", {traceQuote(line), traceQuote(marks), extra != nullptr ? "record" : "null"});
    DocExport::emitComposedLine(line, marks, extra);
  }
};

}  // namespace zeq::test_support
