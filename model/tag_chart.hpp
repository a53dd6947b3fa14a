#pragma once
// The tag nesting chart: a diagnostic of the parser. While it is on, every start and end
// tag read is recorded in a tree of element names with counts, so one can see which
// elements occur inside which, how often, and where an end tag did not match. The
// gathering elements (header, sectcon, SpecNote, SubPara, Div) are recorded below one
// fixed record each, merging the content of all their occurrences. Messages go to the
// model trace. Off unless chartInit switches it on.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeq {

struct TagChartRecord {
  std::int32_t parent = 0;       // 0 for the top records
  std::int32_t nextSibling = 0;  // 0 for none
  std::int32_t firstChild = 0;   // 0 for none
  std::int32_t count = 0;        // how often the element was opened at this place
  std::uint8_t error = 0;        // 1 when an end-tag mismatch was recorded
  std::string name;              // the element name's first 8 characters
};

class TagChart {
 public:
  static constexpr int kRecordCount = 1500;
  static constexpr int kSavedStackSize = 20;
  static constexpr std::size_t kKeyLength = 8;

  // Allocates the records and sets up the fixed ones (0 BASE, 1 ZEQ, 2 header, 3 sectcon,
  // 4 SpecNote, 5 SubPara, 6 Div); an earlier chart is dropped.
  void chartInit();
  // Whether the records exist (the parser records tags only then).
  bool on() const { return !records_.empty(); }

  void chartOpenTag(std::string_view name);
  // 1 when the end tag did not match the open element, else 0.
  int chartCloseTag(std::string_view name);

  // Appends the chart below `record` as lines of box-drawing prefixes (code page 437).
  // The line of each record is held back and written by the next call, so a full chart
  // takes the sequence of writeChart.
  void chartPrint(std::string& out, int record, int depth);

  // Writes the chart to `path` (created or emptied, mode 0600, no symbolic link followed)
  // and frees it in every case: 0, -48 when the file cannot be opened, -55 when it cannot
  // be written, -54 when the chart is off (nothing written, no file made).
  int writeChart(const std::string& path);

  void chartFree();

  // For diagnosis and tests. An index outside the records gives an empty record.
  const TagChartRecord& record(int i) const;
  int lastRecord() const { return lastRecord_; }
  int currentRecord() const { return currentRecord_; }
  int maxTagLength() const { return maxTagLength_; }

 private:
  TagChartRecord& at(int i) { return records_[static_cast<std::size_t>(i)]; }
  void pushSaved(int index);

  std::vector<TagChartRecord> records_;
  int lastRecord_ = 0;
  int currentRecord_ = 0;
  std::uint16_t maxTagLength_ = 0;
  int saved_[kSavedStackSize] = {};
  int savedTop_ = 0;  // entries on the stack; 0 = empty
  std::string line_;  // the prefixes and text of the line not yet written
};

}  // namespace zeq
