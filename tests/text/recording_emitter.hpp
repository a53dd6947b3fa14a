#pragma once
// A structure-list emitter that logs every callback with its arguments, as RecordingWriter
// does for the parse route, plus the five emission callbacks. The record handed to
// emitComposedLine is logged with its fields: record(control, attribute control, "text",
// "marks"), or null.
//
// Apart from logging it keeps the defaults, with the same two exceptions as RecordingWriter:
// convertChar gives the character itself (echoChars) and changeAttributes returns the new
// state (trackAttributes).

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recording_writer.hpp"
#include "text/meta_emission.hpp"

namespace zeq::test_support {

class RecordingEmitter : public DocExportMetaEmission {
 public:
  explicit RecordingEmitter(int readMode = 0) : DocExportMetaEmission(readMode) {}

  bool echoChars = true;
  bool trackAttributes = true;
  std::vector<std::string> calls;
  // Copies of the records passed to emitComposedLine, in order (null ones left out).
  std::vector<ZEQDataLinePair> records;

  static std::string describe(const ZEQDataLinePair* r) {
    if (r == nullptr) return "null";
    return "record(" + std::to_string(r->control) + ", " + std::to_string(r->attrControl) + ", " +
           traceQuote(r->text) + ", " + traceQuote(r->marks) + ")";
  }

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

  // ---- The emission callbacks ----
  void emitHeader(int recordMode) override {
    log("emitHeader", {std::to_string(recordMode)});
    DocExportMetaEmission::emitHeader(recordMode);
  }
  void emitPart(int recordMode) override {
    log("emitPart", {std::to_string(recordMode)});
    DocExportMetaEmission::emitPart(recordMode);
  }
  void emitParagraph(int recordMode) override {
    log("emitParagraph", {std::to_string(recordMode)});
    DocExportMetaEmission::emitParagraph(recordMode);
  }
  void emitItem(int recordMode, int second) override {
    log("emitItem", {std::to_string(recordMode), std::to_string(second)});
    DocExportMetaEmission::emitItem(recordMode, second);
  }
  void emitTextLine(int code, int recordMode) override {
    log("emitTextLine", {std::to_string(code), std::to_string(recordMode)});
    DocExportMetaEmission::emitTextLine(code, recordMode);
  }

  // ---- The framework's callbacks ----
  void emitComposedLine(std::string& line, std::string& marks, ZEQDataLinePair* extra) override {
    log("emitComposedLine", {traceQuote(line), traceQuote(marks), describe(extra)});
    if (extra != nullptr) records.push_back(*extra);
    DocExportMetaEmission::emitComposedLine(line, marks, extra);
  }
  int emitLine(std::string& line) override {
    const std::string arg = traceQuote(line);
    const int r = DocExportMetaEmission::emitLine(line);
    log("emitLine", {arg}, std::to_string(r));
    return r;
  }
  void beginDocument() override { log("beginDocument", {}); }
  void endDocument() override { log("endDocument", {}); }
  void beginHeader() override { log("beginHeader", {}); }
  std::string closeHeader() override {
    std::string r = DocExportMetaEmission::closeHeader();
    log("closeHeader", {}, traceQuote(r));
    return r;
  }
  void formatHeaderLine(std::string& out, std::string text, std::string marks, int hasMarks) override {
    log("formatHeaderLine", {traceQuote(out), traceQuote(text), traceQuote(marks), std::to_string(hasMarks)});
    DocExportMetaEmission::formatHeaderLine(out, std::move(text), std::move(marks), hasMarks);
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
    std::string r = echoChars ? std::string(1, c) : DocExportMetaEmission::convertChar(c);
    log("convertChar", {traceQuote(std::string(1, c))}, traceQuote(r));
    return r;
  }
  int changeAttributes(std::string& out, int oldAttr, int newAttr, int flush) override {
    const int r = trackAttributes ? newAttr : DocExportMetaEmission::changeAttributes(out, oldAttr, newAttr, flush);
    log("changeAttributes",
        {traceQuote(out), std::to_string(oldAttr), std::to_string(newAttr), std::to_string(flush)},
        std::to_string(r));
    return r;
  }
  void beginMarkup(std::string& out, int code) override {
    log("beginMarkup", {traceQuote(out), std::to_string(code)});
  }
  void pushAttributes(std::string& out, int attr) override {
    log("pushAttributes", {traceQuote(out), std::to_string(attr)});
  }
  int popAttributes(std::string& out, int attr) override {
    const int r = DocExportMetaEmission::popAttributes(out, attr);
    log("popAttributes", {traceQuote(out), std::to_string(attr)}, std::to_string(r));
    return r;
  }
  int endMarkup(std::string& out, int code) override {
    const std::string arg = traceQuote(out);
    const int r = DocExportMetaEmission::endMarkup(out, code);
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
    DocExportMetaEmission::continueItem(out);
  }
  void beginPartTitle(std::string& out) override { log("beginPartTitle", {traceQuote(out)}); }
  void beginParagraphTitle(std::string& out) override { log("beginParagraphTitle", {traceQuote(out)}); }
  void afterHeaderLine() override { log("afterHeaderLine", {}); }
  void endBlankLine() override { log("endBlankLine", {}); }
  void insertPageNumber(int pageNumber, std::string& out) override {
    log("insertPageNumber", {std::to_string(pageNumber), traceQuote(out)});
  }
  int firstElementLine(std::string& line) override {
    const int r = DocExportMetaEmission::firstElementLine(line);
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

}  // namespace zeq::test_support
