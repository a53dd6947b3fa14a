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

class RecordingEmitter : public CallbackRecorder<DocExportMetaEmission> {
 public:
  explicit RecordingEmitter(int readMode = 0) : CallbackRecorder(readMode) {}

  // Copies of the records passed to emitComposedLine, in order (null ones left out).
  std::vector<ZEQDataLinePair> records;

  static std::string describe(const ZEQDataLinePair* r) {
    if (r == nullptr) return "null";
    return "record(" + std::to_string(r->control) + ", " + std::to_string(r->attrControl) + ", " + traceQuote(r->text) +
           ", " + traceQuote(r->marks) + ")";
  }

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
};

}  // namespace zeq::test_support
