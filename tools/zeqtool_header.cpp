// zeqtool header read FILE [--json]: the header reader run on a file as a caller runs it
// (the default layout record, built-in layout 1 of 3 x 72, header language 0).

#include "tools/zeqtool_header.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/codepage/codepage.hpp"
#include "store/app_context.hpp"
#include "platform/files/whole_file.hpp"
#include "store/hdr_utils.hpp"
#include "tools/zeqtool_common.hpp"

namespace zeqtool {
namespace {

// Checks the command line and passes one path to read, which loads that file through an HDRUtils
// object and prints what the object then holds. The JSON and text forms come from the same loaded
// state, with the item count and the number of grid rows worked out once for both. Wrong usage
// ends in usageError and an unreadable file in kExitFailure. Once the header load has run, the
// exit status is 0 whatever it returned.
constexpr const char* kHeaderUsage =
    "usage: zeqtool header read FILE [--json]\n"
    "\n"
    "  read  classify the file, read its header as the program does and show the parse\n"
    "        record, the layout items, the grid and the six header texts\n";

// In the order of itemTable. The order differs from kDataNames, so an index into one table does
// not fit the other: the third entry is Number here and the section title there.
constexpr const char* kItemNames[6] = {"Project", "Section", "Number", "Page#", "Date", "AltPTitle"};
constexpr const char* kDataNames[6] = {"project title", "alternative title", "section title", "number", "page", "date"};

int usageError(const std::string& why) { return printUsageError(why, kHeaderUsage); }

// Code page 437 as UTF-8 for display; the field separator shows as \x0E.
std::string shown(std::string_view cp437) {
  // The loop runs one step past the last byte, so that the end of the text closes the last piece
  // as a separator would. "A", 0x0E, "B" gives A\x0EB, the separator spelled as four characters
  // and never passed to the converter.
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= cp437.size(); ++i) {
    if (i < cp437.size() && cp437[i] != '\x0E') continue;
    out += zeq::codepage::cp437ToUtf8(cp437.substr(start, i - start));
    if (i < cp437.size()) out += "\\x0E";
    start = i + 1;
  }
  return out;
}

std::string rectangle(const zeq::HeaderLayoutItem& it) {
  // Four ints of up to 11 characters, 7 punctuation marks and the NUL need 52 bytes at most.
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%d,%d)-(%d,%d)", it.firstColumn, it.firstLine, it.lastColumn, it.lastLine);
  return buf;
}

// The number of the last row that is not blank, or 0 for a blank grid. Blank rows above it count:
// text in rows 1 and 4 alone gives 4.
int gridRowsInUse(const zeq::HDRUtils& h) {
  int rows = 0;
  for (int l = 1; l <= zeq::HeaderGrid::kRows; ++l)
    if (h.grid.row(l).find_first_not_of(' ') != std::string_view::npos) rows = l;
  return rows;
}

int read(const std::string& path, bool json) {
  std::string head;
  // The bytes in head are not used again; this read serves to report an unreadable file before the
  // header reader runs.
  if (const int rc = zeq::files::readWholeFile(path, head, 1024); rc != 0) {
    std::fprintf(stderr, "header read: cannot read %s, rc=%d\n", path.c_str(), rc);
    return kExitFailure;
  }
  zeq::AppContext context;
  zeq::HDRUtils h;
  zeq::HeaderLayout layout;  // the default record: built-in layout 1
  h.layoutNumber = 1;
  h.headerLanguage = 0;
  h.resetHeaderGrid();
  h.buildHeaderGrid(&layout);
  const int result = h.loadHeaderFromFile(path);

  // Capped at the length of kItemNames, which both item loops index.
  const int items = std::min(h.itemCount(), 6);
  const int rows = gridRowsInUse(h);
  if (json) {
    using ordered = nlohmann::ordered_json;
    // The ordered type keeps keys as inserted, so the order of these assignments is the order of
    // the output.
    ordered j;
    j["file"] = path;
    j["result"] = result;
    j["formatKind"] = h.formatKind;
    j["formatName"] = std::string(zeq::formatKindName(h.formatKind));
    j["loaded"] = h.loaded;
    j["parse"] = {{"formatLine", h.parse.formatLine},
                  {"nonHeaderFirstLine", h.parse.nonHeaderFirstLine},
                  {"topRule", h.parse.topRule},
                  {"bottomRule", h.parse.bottomRule},
                  {"firstHeaderLine", h.parse.firstHeaderLine},
                  {"lineCount", h.parse.lineCount}};
    j["parsedLineCount"] = h.parsedLineCount;
    j["parsedWidth"] = h.parsedWidth;
    ordered list = ordered::array();
    for (int i = 1; i <= items; ++i) {
      const zeq::HeaderLayoutItem& it = h.itemTable[static_cast<std::size_t>(i - 1)];
      list.push_back({{"name", kItemNames[i - 1]},
                      {"firstColumn", it.firstColumn},
                      {"firstLine", it.firstLine},
                      {"lastColumn", it.lastColumn},
                      {"lastLine", it.lastLine}});
    }
    j["items"] = std::move(list);
    ordered grid = ordered::array();
    // Rows keep their trailing blanks here; the text form cuts them.
    for (int l = 1; l <= rows; ++l) grid.push_back(std::string(h.grid.row(l)));
    j["grid"] = std::move(grid);
    ordered data = ordered::array();
    for (int n = 1; n <= 6; ++n)
      data.push_back({{"item", n},
                      {"name", kDataNames[n - 1]},
                      {"bit", zeq::HeaderData::kPresenceBit[static_cast<std::size_t>(n - 1)]},
                      {"present", h.data.has(n)},
                      {"text", shown(h.data.item(n))}});
    j["data"] = std::move(data);
    j["presence"] = h.data.presence;
    // Grid rows and the path go in without conversion to UTF-8. With the default handler an
    // invalid byte would make dump throw; replace puts U+FFFD in its place.
    const std::string out = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::printf("%s\n", out.c_str());
    return 0;
  }

  std::string out;
  // Only the label passes through buf; the value is appended directly, so a long path is not cut.
  auto line = [&out](const char* label, const std::string& value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%-18s", label);
    out += buf;
    out += value;
    out += '\n';
  };
  line("file", path);
  line("format kind", std::to_string(h.formatKind) + " (" + std::string(zeq::formatKindName(h.formatKind)) + ")");
  line("loaded", std::to_string(h.loaded));
  line("format line", std::to_string(h.parse.formatLine));
  line("non-header line", std::to_string(h.parse.nonHeaderFirstLine));
  line("top rule", std::to_string(h.parse.topRule));
  line("bottom rule", std::to_string(h.parse.bottomRule));
  line("first header line", std::to_string(h.parse.firstHeaderLine));
  line("line count", std::to_string(h.parse.lineCount));
  line("parsed", std::to_string(h.parsedLineCount) + " lines, width " + std::to_string(h.parsedWidth));
  out += "items\n";
  for (int i = 1; i <= items; ++i)
    out +=
        "  " + std::string(kItemNames[i - 1]) + ": " + rectangle(h.itemTable[static_cast<std::size_t>(i - 1)]) + "\n";
  out += "grid\n";
  for (int l = 1; l <= rows; ++l) {
    std::string_view r = h.grid.row(l);
    // For a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the row prints as
    // two adjacent bars.
    const std::size_t end = r.find_last_not_of(' ');
    out += "  " + std::to_string(l) + (l < 10 ? "  |" : " |") + std::string(r.substr(0, end + 1)) + "|\n";
  }
  out += "data\n";
  char buf[96];
  for (int n = 1; n <= 6; ++n) {
    std::snprintf(buf, sizeof buf, "  %d %-18s 0x%2.2X %s ", n, kDataNames[n - 1],
                  zeq::HeaderData::kPresenceBit[static_cast<std::size_t>(n - 1)], h.data.has(n) ? "set  " : "clear");
    out += buf;
    out += "\"" + shown(h.data.item(n)) + "\"\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int runHeader(int argc, char** argv) {
  // Help is looked for in every argument first, so it wins even beside an unknown subcommand or
  // option.
  for (int i = 0; i < argc; ++i) {
    if (isHelpOption(argv[i])) {
      std::fputs(kHeaderUsage, stdout);
      return 0;
    }
  }
  const std::string_view command = argc >= 1 ? argv[0] : "";
  if (command.empty()) return usageError("no header subcommand given");
  if (command != "read") return usageError("unknown subcommand 'header " + std::string(command) + "'");
  bool json = false;
  const char* file = nullptr;
  // An empty command has already returned, so argc is at least 1 here and argc - 1 cannot be
  // negative.
  for (OptionReader r(argc - 1, argv + 1); r.next();) {
    if (r.current() == "--json") {
      json = true;
    } else if (r.isOption()) {
      return usageError(r.unknownOption());
    } else if (file) {
      return usageError("more than one FILE given");
    } else {
      // Keeps a bare pointer that is later read as a C string, so current() must view an argv word
      // through to its terminating NUL.
      file = r.current().data();
    }
  }
  if (!file) return usageError("no FILE given");
  return read(file, json);
}

}  // namespace zeqtool
