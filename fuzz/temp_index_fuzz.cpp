// Any bytes as an editing run's index file: the reader decodes them with its limits or
// refuses them, never guessing. A decoded line keeps its ranges, a path without blanks and
// of at most 261 bytes, and reads back the same once written again; the log line is made
// for every decoded record, with any bytes as the text a token found.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/editing/temp_index_file.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zeq::ui;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TempIndexRead read = decodeTempIndexFile(bytes);
  if (read.status != TempIndexStatus::decoded) {
    require(read.record.sectionHandle.isNone() && read.record.editorKind == kNoEditor);
    require(read.status == TempIndexStatus::failed || size == 0);
    return 0;
  }
  const TempIndexRecord& r = read.record;
  const zeq::SectionHandle h = r.sectionHandle;
  require(!h.isNone() && h == r.reportHandle);
  require(h.slot() >= 1 && h.slot() <= 8 && h.division() >= 1 && h.division() <= 64);
  require(r.runMode >= 0 && r.runMode <= kNoRunMode && r.editorKind >= 0 && r.editorKind <= kNoEditor);
  require(r.bufferLength >= 0 && r.runToken >= 0 && r.dataPath.size() <= kMaxDataPath);
  require(r.dataPath.find(' ') == std::string::npos && r.dataPath.find('\0') == std::string::npos);
  (void)tempIndexLogLine(r, "/run/XKB.spd", bytes);

  // What the writer would write of it decodes to the same.
  if (r.runMode == kNoRunMode || r.editorKind == kNoEditor) return 0;
  TempIndexLine line{h,
                     r.editorKind,
                     r.runMode,
                     r.languageFlag,
                     r.bufferLength,
                     r.editorKind == kWordEditor ? std::to_string(r.runToken) : r.dataPath};
  require(unreadableLineReason(line).empty());
  const TempIndexRead again = decodeTempIndexFile(formatTempIndexLine(line));
  require(again.status == TempIndexStatus::decoded);
  const TempIndexRecord& a = again.record;
  require(a.sectionHandle == h && a.runMode == r.runMode && a.editorKind == r.editorKind &&
          a.languageFlag == r.languageFlag && a.bufferLength == r.bufferLength && a.dataPath == r.dataPath &&
          a.runToken == r.runToken);
  return 0;
}
