/*
 * Counts tags as a tree of records and prints it as an indented chart. Opening a tag moves the
 * current record down to a child, added at need; closing it climbs back to the parent. Five
 * element names also have a fixed record that gathers their content, with a stack holding the
 * places to return to. chartInit must come first; writeChart prints the tree, frees it and then
 * writes the file.
 */
#include "model/tag_chart.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>

#include "model/model_trace.hpp"
#include "platform/files/file.hpp"

namespace zeq {

namespace {

// Box-drawing characters of code page 437.
constexpr char kDownRight = '\xDA';
constexpr char kVerticalRight = '\xC3';
constexpr char kVertical = '\xB3';
constexpr char kUpRight = '\xC0';

constexpr int kBase = 0;

// Records are stored and compared under this cut name, so longer names that agree in their first
// kKeyLength characters share a record.
std::string_view keyOf(std::string_view name) { return name.substr(0, std::min(name.size(), TagChart::kKeyLength)); }

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldCase(x) == foldCase(y); });
}

// The fixed record that gathers the content of every element of this name, 0 for none.
int gatheringRecord(std::string_view key) {
  static constexpr std::string_view kNames[] = {"header", "sectcon", "SpecNote", "SubPara", "Div"};
  for (int i = 0; i < 5; ++i) {
    // The names stand in the order of chartInit's records 2 to 6, so "Div" at i = 4 gives 6; a
    // change to one list needs the same change in the other.
    if (sameName(key, kNames[i])) return 2 + i;
  }
  return 0;
}

void countOnce(TagChartRecord& r) {
  if (r.count < std::numeric_limits<std::int32_t>::max()) ++r.count;
}

}  // namespace

void TagChart::chartInit() {
  records_.assign(kRecordCount, TagChartRecord{});
  static constexpr std::string_view kFixed[] = {"BASE", "ZEQ", "header", "sectcon", "SpecNote", "SubPara", "Div"};
  for (int i = 0; i < 7; ++i) at(i).name = std::string(kFixed[i]);
  at(0).firstChild = 1;
  for (int i = 1; i < 5; ++i) at(i).nextSibling = i + 1;
  // Div (6) stays unlinked: its gathered content is never reached from BASE.
  lastRecord_ = 6;
  currentRecord_ = kBase;
  maxTagLength_ = 0;
  savedTop_ = 0;
  line_.clear();
}

void TagChart::pushSaved(int index) {
  if (savedTop_ >= kSavedStackSize) {
    // On a full stack the newest index replaces the top entry and savedTop_ stays, which keeps the
    // write inside the array.
    traceChartLine("SPECCURTAG OVERFLOW.");
    saved_[kSavedStackSize - 1] = index;
    return;
  }
  saved_[savedTop_++] = index;
}

void TagChart::chartOpenTag(std::string_view name) {
  if (!on()) return;
  const std::string_view key = keyOf(name);

  int found = 0;
  int lastChild = 0;
  for (int c = at(currentRecord_).firstChild; c != 0; c = at(c).nextSibling) {
    if (sameName(at(c).name, key)) {
      found = c;
      break;
    }
    lastChild = c;
  }

  if (found != 0) {
    currentRecord_ = found;
    countOnce(at(found));
  } else {
    maxTagLength_ = std::max(maxTagLength_, static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), 0xFFFF)));
    if (lastRecord_ + 1 >= kRecordCount) {
      // Later tags are still counted at the records that exist.
      traceChartLine("TAGCHART OVERFLOW.");
    } else {
      const int added = ++lastRecord_;
      TagChartRecord& r = at(added);
      r = TagChartRecord{};
      r.parent = currentRecord_;
      r.count = 1;
      r.name = std::string(key);
      if (lastChild == 0)
        at(currentRecord_).firstChild = added;
      else
        at(lastChild).nextSibling = added;
      currentRecord_ = added;
    }
  }

  // The element is counted twice: where it stands and at its gathering record, which then takes
  // its children. A "header" opened first inside ZEQ becomes record 7, 7 is saved, and record 2
  // becomes current.
  if (const int gathering = gatheringRecord(key); gathering != 0) {
    pushSaved(currentRecord_);
    currentRecord_ = gathering;
    countOnce(at(gathering));
  }
}

int TagChart::chartCloseTag(std::string_view name) {
  if (!on()) return 0;
  const std::string_view key = keyOf(name);

  int mismatch = 0;
  // Climbs past elements left open until the name fits or BASE is reached, warning only at the
  // first mismatch.
  while (currentRecord_ != kBase && !sameName(at(currentRecord_).name, key)) {
    if (mismatch == 0) {
      const std::string k(key);
      traceChartLine(traceFormat("Warning - Tagend: NO start-tag found for '%s', found '%s' instead.", k.c_str(),
                                 at(currentRecord_).name.c_str()));
      mismatch = 1;
    }
    at(lastRecord_).error = 1;
    currentRecord_ = at(currentRecord_).parent;
  }

  // A gathering end tag goes back to where its element was opened. One without its
  // start tag finds the stack empty and climbs like any other name.
  if (gatheringRecord(key) != 0 && savedTop_ > 0) currentRecord_ = saved_[--savedTop_];
  currentRecord_ = at(currentRecord_).parent;
  return mismatch;
}

const TagChartRecord& TagChart::record(int i) const {
  static const TagChartRecord kNone{};
  if (i < 0 || static_cast<std::size_t>(i) >= records_.size()) return kNone;
  return records_[static_cast<std::size_t>(i)];
}

// Each call first writes the line the previous call built, then reuses its left part as
// indentation, so records must be visited depth first and the last line needs one more call. The
// connector at depth d stands at index 2 * d.
void TagChart::chartPrint(std::string& out, int record, int depth) {
  if (!on() || record < 0 || record > lastRecord_ || depth < 0) return;

  if (depth == 0) {
    char head[40];
    const int n = std::snprintf(head, sizeof head, "Maximum tag length=%d\n", static_cast<int>(maxTagLength_));
    out.append(head, static_cast<std::size_t>(std::max(n, 0)));
  } else {
    out.append(line_).push_back('\n');
  }

  // The parent's connector becomes a vertical bar while siblings follow, else a blank.
  const std::size_t column = static_cast<std::size_t>(2 * depth);
  if (depth >= 1 && column - 2 < line_.size()) {
    char& c = line_[column - 2];
    if (c == kDownRight || c == kVerticalRight)
      c = kVertical;
    else if (c == kUpRight)
      c = ' ';
  }

  const TagChartRecord& r = at(record);
  if (record == kBase) {
    line_ = " ";
  } else {
    // Cuts away the previous name but keeps the ancestors' bars: at depth 2, column is 4, three
    // characters stay, and the blank and the connector land at indexes 3 and 4.
    line_.resize(depth >= 1 ? column - 1 : 0, ' ');
    const bool first = at(r.parent).firstChild == record;
    const bool more = r.nextSibling != 0;
    line_.push_back(' ');
    line_.push_back(first ? (more ? kDownRight : ' ') : (more ? kVerticalRight : kUpRight));
  }
  line_.append(r.name);
  line_.append("(").append(std::to_string(r.count)).append(")");
  if (r.error) line_.append("-ERROR");

  for (int c = r.firstChild; c != 0; c = at(c).nextSibling) chartPrint(out, c, depth + 1);
}

int TagChart::writeChart(const std::string& path) {
  if (!on()) return -54;

  std::string bytes;
  chartPrint(bytes, kBase, 0);
  // With BASE's children cut off, this call only writes the line still held back.
  at(kBase).firstChild = 0;
  chartPrint(bytes, kBase, 1);
  // The text is complete in bytes, so the tree can go before the file is opened; a failed write
  // therefore leaves no chart to retry with.
  chartFree();

  // A private file, never written through a link planted at its name.
  std::unique_ptr<files::File> file;
  if (const int rc = files::PosixFile::replacePrivate(path, file); rc != 0) return rc;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  int rc = file->write(0, std::span<const std::uint8_t>(data, bytes.size()));
  const int closed = file->close();
  if (rc == 0) rc = closed;
  return rc;
}

void TagChart::chartFree() {
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<TagChartRecord>().swap(records_);
  lastRecord_ = 0;
  currentRecord_ = kBase;
  maxTagLength_ = 0;
  savedTop_ = 0;
  line_.clear();
}

}  // namespace zeq
