/*
 * Loads a cross-walk between 1995 and 2004 section numbers from CSV text into a database table.
 * The bytes are split into records, the first non-blank record must name the expected columns, and
 * each later one is checked and turned into a row. Problems are gathered by line, so one run can
 * report many of them, and a single problem stops the import before the database is touched. An
 * existing database must also open as a cross-walk before the new rows are loaded.
 */
#include "store/section_titles_import.hpp"

#include <cstdint>
#include <map>
#include <optional>

#include "platform/codepage/codepage.hpp"
#include "platform/db/table_load.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "store/section_titles_set.hpp"

namespace zeq {

namespace {

// A cross-walk of every section ever numbered is a few thousand rows; far more is no
// such file.
constexpr files::InputKind kCrossWalkInput{"a cross-walk file", 16ull << 20};
// Counted in characters; titleFault lets through only characters that become one code page byte
// each, so characters and bytes agree.
constexpr std::size_t kMaxTitleBytes = 255;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Field {
  std::string value;
  // Keeps a line that holds only "" from counting as blank.
  bool quoted = false;
};

// One line of the file split into fields, or what keeps it from being split.
struct Record {
  // The line the record starts on; a quoted field may run past it.
  int line = 0;
  std::vector<Field> fields;
  std::string fault;  // the line cannot be split: the rest of it was passed over
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Splits the bytes into records. A quoted field may run over lines (the line count goes
// on); one never closed ends the reading with its fault on the line it opened.
class CsvSplitter {
 public:
  // Holds only a view, so the bytes must outlive the splitter. A byte order mark left in place
  // would become part of the first column name.
  explicit CsvSplitter(std::string_view bytes) : s_(bytes) {
    if (s_.substr(0, kByteOrderMark.size()) == kByteOrderMark) s_.remove_prefix(kByteOrderMark.size());
  }

  // Returns true for a faulty record too, so the caller must look at fault before the fields.
  // After a trailing comma the loop reads once more, so "a," gives two fields, the second empty.
  bool next(Record& r) {
    if (at_ >= s_.size() || stopped_) return false;
    r = Record{};
    r.line = line_;
    for (;;) {
      Field f;
      std::string fault;
      const bool more = readField(f, fault);
      if (!fault.empty()) {
        r.fault = fault;
        // Reading goes on at the next line; an unclosed quote has already used up the text.
        if (!stopped_) skipLine();
        return true;
      }
      r.fields.push_back(std::move(f));
      if (!more) return true;
    }
  }

 private:
  // True when a comma follows the field (another field of the record comes).
  bool readField(Field& f, std::string& fault) {
    while (at_ < s_.size() && isBlank(s_[at_])) ++at_;
    if (at_ < s_.size() && s_[at_] == '"') {
      f.quoted = true;
      const int opened = line_;
      ++at_;
      for (;;) {
        if (at_ >= s_.size()) {
          fault = "the quote opened on line " + std::to_string(opened) + " is never closed";
          stopped_ = true;
          return false;
        }
        const char c = s_[at_++];
        if (c == '"') {
          // A doubled quote stands for one: "a""b" in the file gives a"b.
          if (at_ < s_.size() && s_[at_] == '"') {
            f.value += '"';
            ++at_;
            continue;
          }
          break;
        }
        // Line breaks inside quotes count too, or later problems would name the wrong line.
        if (c == '\n') ++line_;
        f.value += c;
      }
      while (at_ < s_.size() && isBlank(s_[at_])) ++at_;
      return endOfField(fault, "text follows the closing quote of a field");
    }
    const std::size_t from = at_;
    while (at_ < s_.size() && s_[at_] != ',' && s_[at_] != '\n') {
      if (s_[at_] == '"') {
        fault =
            "a quote stands inside a field that does not start with one (quote the whole field and " "double the quote inside)";
        return false;
      }
      ++at_;
    }
    std::string_view raw = s_.substr(from, at_ - from);
    // The CR of a CR LF (or of the file's last line) ends the line, not the field.
    if (!raw.empty() && raw.back() == '\r' && (at_ >= s_.size() || s_[at_] == '\n')) raw.remove_suffix(1);
    // Only unquoted values are trimmed; blanks inside quotes stay.
    f.value = std::string(trimmed(raw));
    return endOfField(fault, "");
  }

  // Consumes what ends a field and returns true only after a comma. Other text sets the fault and
  // leaves the position where it is, for skipLine to pass over.
  bool endOfField(std::string& fault, const char* otherwise) {
    if (at_ >= s_.size()) return false;
    if (s_[at_] == ',') {
      ++at_;
      return true;
    }
    // Tested before the CR LF case, which looks one character ahead and would read past the end
    // here.
    if (s_[at_] == '\r' && at_ + 1 == s_.size()) {
      ++at_;
      return false;
    }
    if (s_[at_] == '\n' || (s_[at_] == '\r' && s_[at_ + 1] == '\n')) {
      at_ += s_[at_] == '\r' ? 2 : 1;
      ++line_;
      return false;
    }
    fault = otherwise;
    return false;
  }

  void skipLine() {
    while (at_ < s_.size() && s_[at_] != '\n') ++at_;
    if (at_ < s_.size()) {
      ++at_;
      ++line_;
    }
  }

  std::string_view s_;
  std::size_t at_ = 0;
  int line_ = 1;
  bool stopped_ = false;
};

bool isBlankRecord(const Record& r) {
  return r.fault.empty() && r.fields.size() == 1 && !r.fields[0].quoted && r.fields[0].value.empty();
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string columnList() {
  std::string out;
  for (std::string_view c : kCrossWalkColumns) out += (out.empty() ? "" : ",") + std::string(c);
  return out;
}

// Returns an empty text when the header fits. Count and order must match, but letter case, outer
// blanks and a pair of square brackets around a name do not matter.
std::string headerFault(const Record& r) {
  if (!r.fault.empty()) return "the first line must name the columns " + columnList() + ": " + r.fault;
  bool matches = r.fields.size() == kCrossWalkColumns.size();
  for (std::size_t i = 0; matches && i < r.fields.size(); ++i) {
    std::string_view name = r.fields[i].value;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    matches = sameNameIgnoringCase(trimmed(name), kCrossWalkColumns[i]);
  }
  if (matches) return {};
  std::string named;
  for (const Field& f : r.fields) named += (named.empty() ? "" : ",") + f.value;
  return "the first line must name the columns " + columnList() + " in this order; it reads \"" + named + "\"";
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Lower-case letters are refused: "A1234" and "01234" pass, "a1234" does not.
bool isOldNumber(std::string_view s) {
  if (s.size() != 5) return false;
  const char first = s[0];
  const bool letter = (first >= 'A' && first <= 'G') || first == 'Z';
  if (!letter && !isDigit(first)) return false;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (!isDigit(s[i])) return false;
  return true;
}

bool isNewNumber(std::string_view s) {
  if (s.size() != 6) return false;
  for (char c : s)
    if (!isDigit(c)) return false;
  return true;
}

// The UTF-8 sequences of a valid UTF-8 text, one character each.
std::vector<std::string_view> characters(std::string_view utf8) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

// What is wrong with a text field, empty when nothing: UTF-8, no control characters.
std::string textFault(std::string_view column, std::string_view value) {
  const std::string name(column);
  if (!codepage::isValidUtf8(value)) return name + " is not UTF-8 text";
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\n' || b == '\r') return name + " holds a line break";
    if (b < 0x20 || b == 0x7F) return name + " holds a control character";
  }
  return {};
}

// Reports only the first fault. A title has to survive two conversions, to Windows-1252 and from
// there to the OEM character set.
std::string titleFault(std::string_view column, std::string_view value) {
  const std::string name(column);
  if (value.empty()) return name + " is empty";
  for (std::string_view ch : characters(value)) {
    // A zero byte marks a character with no Windows-1252 form; it cannot come from the title
    // itself, since textFault has refused control characters.
    const std::string ansi = codepage::utf8ToCp1252(ch, '\0');
    if (ansi.size() != 1 || ansi[0] == '\0')
      return name + " holds \xE2\x80\x9C" + std::string(ch) + "\xE2\x80\x9D, a character the table cannot keep";
    // A question mark counts as a failed conversion unless the title has one there.
    if (ansiToOemChar(ansi[0]) == '?' && ansi[0] != '?')
      return name + " holds \xE2\x80\x9C" + std::string(ch) + "\xE2\x80\x9D, a character section text cannot keep";
  }
  const std::size_t length = characters(value).size();
  if (length > kMaxTitleBytes)
    return name + " is " + std::to_string(length) + " characters long, more than the " +
           std::to_string(kMaxTitleBytes) + " the table keeps";
  return {};
}

// An empty optional means the text is neither yes nor no, which the caller reports; "yes" and "01"
// both end there.
std::optional<bool> flagOf(std::string_view value) {
  if (value.empty() || value == "0") return false;
  if (value == "1") return true;
  return std::nullopt;
}

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

void join(std::string& faults, const std::string& fault) {
  if (fault.empty()) return;
  if (!faults.empty()) faults += "; ";
  faults += fault;
}

}  // namespace

// Rows without a fault are kept even when other lines have problems, so a caller must check
// problems before using rows. When problems is empty, rows holds at least one.
CrossWalkFile readCrossWalkCsv(std::string_view bytes) {
  CrossWalkFile out;
  CsvSplitter split(bytes);
  Record r;
  bool header = true;
  int headerLine = 1;
  // The first line of each old number, by the number as the table compares it.
  std::map<std::string, int> firstLineOf;
  while (split.next(r)) {
    // Blank lines are passed over before the header as well.
    if (isBlankRecord(r)) continue;
    if (header) {
      header = false;
      headerLine = r.line;
      if (std::string fault = headerFault(r); !fault.empty()) {
        // With the columns unknown, no row can be read.
        out.problems.push_back({r.line, std::move(fault)});
        return out;
      }
      continue;
    }
    if (!r.fault.empty()) {
      out.problems.push_back({r.line, r.fault});
      continue;
    }
    // The fixed field indexes below, up to 8, rely on this check.
    if (r.fields.size() != kCrossWalkColumns.size()) {
      out.problems.push_back({r.line, std::to_string(r.fields.size()) + (r.fields.size() == 1 ? " field" : " fields") +
                                          ", not the " + std::to_string(kCrossWalkColumns.size()) +
                                          " the first line names"});
      continue;
    }
    std::string faults;
    // A text fault ends the row here, because the title checks below split the values as UTF-8.
    for (std::size_t i = 0; i < r.fields.size(); ++i) join(faults, textFault(kCrossWalkColumns[i], r.fields[i].value));
    if (!faults.empty()) {
      out.problems.push_back({r.line, faults});
      continue;
    }
    CrossWalkRow row;
    row.line = r.line;
    row.mf1995 = r.fields[0].value;
    row.mf2004 = r.fields[1].value;
    row.eTitle1995 = r.fields[2].value;
    row.fTitle1995 = r.fields[3].value;
    row.eTitle2004 = r.fields[4].value;
    row.fTitle2004 = r.fields[5].value;
    if (!isOldNumber(row.mf1995))
      join(faults, "the 1995 number \"" + row.mf1995 + "\" is not five digits, or a letter A-G or Z and four digits");
    if (!isNewNumber(row.mf2004))
      join(faults, "the 2004 number \"" + row.mf2004 + "\" is not six digits without blanks");
    for (std::size_t i = 2; i < 6; ++i) join(faults, titleFault(kCrossWalkColumns[i], r.fields[i].value));
    // Same order as columns 6 to 8.
    bool* const flags[] = {&row.duplicate1995, &row.eChange, &row.fChange};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string& value = r.fields[6 + i].value;
      if (const std::optional<bool> flag = flagOf(value)) {
        *flags[i] = *flag;
      } else {
        join(faults,
             std::string(kCrossWalkColumns[6 + i]) + " is \"" + value + "\": write 1 for yes, 0 or nothing for no");
      }
    }
    if (isOldNumber(row.mf1995)) {
      const auto [at, first] = firstLineOf.emplace(upperAscii(row.mf1995), r.line);
      if (!first && !row.duplicate1995)
        join(faults,
             "the 1995 number " + row.mf1995 + " is on line " + std::to_string(at->second) +
                 " already; the renumbering reads only the first (write Duplicate_1995 1 to keep this row " "as well)");
    }
    if (!faults.empty()) {
      out.problems.push_back({r.line, faults});
      continue;
    }
    out.rows.push_back(std::move(row));
  }
  if (header) {
    out.problems.push_back({1, "the file is empty: its first line must name the columns " + columnList()});
  } else if (out.rows.empty() && out.problems.empty()) {
    out.problems.push_back({headerLine, "no row follows the line of the column names"});
  }
  return out;
}

// The included file supplies the string literal itself, so the view stays valid for the whole run.
std::string_view sectionTitlesSchema() {
  static constexpr std::string_view kSchema =
#include "section_titles_schema.inc"
      ;
  return kSchema;
}

// Failures to read, open or write come back as a code with a reason; bad rows come back with the
// list of problems by line instead.
CrossWalkImport importCrossWalk(const std::string& csvPath, const std::string& databasePath) {
  CrossWalkImport result;
  std::string bytes;
  std::string why;
  if (const int rc = files::readWholeFile(csvPath, bytes, kCrossWalkInput, &why); rc != 0) {
    result.code = rc;
    // The reader may leave its message empty, and the result should still name the file.
    result.reason = why.empty() ? csvPath + " cannot be read" : why;
    return result;
  }
  CrossWalkFile file = readCrossWalkCsv(bytes);
  if (!file.problems.empty()) {
    result.code = kBadCrossWalkRows;
    result.problems = std::move(file.problems);
    return result;
  }

  db::TableRows table;
  table.table = std::string(kSectionTitlesTable);
  for (std::string_view c : kCrossWalkColumns) table.columns.emplace_back(c);
  for (const CrossWalkRow& row : file.rows) {
    // The values must follow the order of kCrossWalkColumns, which named the columns above;
    // otherwise they land under the wrong names. Flags are stored as the integers 1 and 0.
    table.rows.push_back({row.mf1995, row.mf2004, row.eTitle1995, row.fTitle1995, row.eTitle2004, row.fTitle2004,
                          std::int64_t{row.duplicate1995 ? 1 : 0}, std::int64_t{row.eChange ? 1 : 0},
                          std::int64_t{row.fChange ? 1 : 0}});
  }
  // An existing file takes the rows only when the renumbering could read it as a cross-walk.
  if (files::pathExists(databasePath)) {
    // This set lives only inside the block, so it is gone before the load writes to the same path.
    CDAOSectionTitlesSet existing(databasePath);
    if (!existing.open(&why)) {
      result.code = files::kOpenFailed;
      result.reason = why + "; it was left as it is";
      return result;
    }
  }
  const db::TableLoadResult loaded = db::replaceTableRows(databasePath, sectionTitlesSchema(), table);
  if (!loaded.ok) {
    result.code = files::kWriteFailed;
    result.reason = loaded.error.text;
    return result;
  }
  // Set only after the load succeeded; a failed import returns earlier without a row count.
  result.rows = file.rows.size();
  result.created = loaded.created;
  return result;
}

}  // namespace zeq
