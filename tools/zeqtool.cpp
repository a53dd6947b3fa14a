// zeqtool: a thin command line over the data side, for tests, diagnosis and
// demonstrations. Every subcommand only calls the store; nothing here changes what the
// library does. Errors name the operation and end with "rc=<code>"; usage errors exit 2.

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/codepage/codepage.hpp"
#include "platform/files/whole_file.hpp"
#include "store/project_store.hpp"

namespace {

using zeq::SectionDescription;
using zeq::SectionEntry;
using zeq::SectionHandle;
using zeq::ZEQPIO;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: zeqtool project new FILE [--title TEXT] [--lang en|fr]\n"
    "       zeqtool project add FILE --number NUM [--title TEXT] [--text SECTIONFILE]\n"
    "       zeqtool project dump FILE [--json]\n"
    "       zeqtool project text FILE --number NUM\n"
    "       zeqtool --help\n"
    "\n"
    "  new   create a project file (refuses an existing file)\n"
    "  add   add one section, from a section file with --text; prints its handle\n"
    "  dump  show the header, the divisions and every section entry\n"
    "  text  write the current text of the live section with that number to stdout\n";

struct Options {
  std::string command;  // new, add, dump, text
  std::string file;
  std::optional<std::string> title;
  std::optional<std::string> lang;
  std::optional<std::string> number;
  std::optional<std::string> text;
  bool json = false;
};

int usageError(const std::string& why) {
  std::fprintf(stderr, "zeqtool: %s\n%s", why.c_str(), kUsage);
  return kExitUsage;
}

int fail(const char* command, const char* operation, int rc) {
  std::fprintf(stderr, "project %s: %s failed, rc=%d\n", command, operation, rc);
  return kExitFailure;
}

void put(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// Frees the slot on every way out, so that nothing stays allocated.
class SlotGuard {
 public:
  SlotGuard(ZEQPIO& store, const int& slot) : store_(store), slot_(slot) {}
  ~SlotGuard() {
    if (slot_ > 0 && store_.checkSlot(slot_) == 0) store_.freeSlot(slot_);
  }
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

 private:
  ZEQPIO& store_;
  const int& slot_;
};

// Parses "project CMD FILE [options]". Returns -1 when parsing succeeded, else the
// exit status to return at once.
int parseArguments(int argc, char** argv, Options& out) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto isHelp = [](std::string_view a) { return a == "--help" || a == "-h"; };
  auto help = [] {
    std::fputs(kUsage, stdout);
    return 0;
  };
  if (args.empty()) return usageError("no command given");
  if (isHelp(args[0]) || (args.size() >= 2 && isHelp(args[1]))) return help();
  if (args[0] != "project") return usageError("unknown command '" + std::string(args[0]) + "'");
  if (args.size() < 2) return usageError("no project subcommand given");
  out.command = std::string(args[1]);

  struct Allowed {
    std::string_view command;
    std::vector<std::string_view> options;
  };
  static const std::array<Allowed, 4> kAllowed{{
      {"new", {"--title", "--lang"}},
      {"add", {"--number", "--title", "--text"}},
      {"dump", {"--json"}},
      {"text", {"--number"}},
  }};
  const Allowed* allowed = nullptr;
  for (const auto& a : kAllowed)
    if (a.command == out.command) allowed = &a;
  if (!allowed) return usageError("unknown subcommand 'project " + out.command + "'");

  bool haveFile = false;
  std::vector<std::string_view> seen;
  for (std::size_t i = 2; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (isHelp(a)) return help();
    if (a.size() < 2 || a.substr(0, 2) != "--") {
      if (haveFile) return usageError("more than one FILE given");
      out.file = std::string(a);
      haveFile = true;
      continue;
    }
    if (std::find(allowed->options.begin(), allowed->options.end(), a) == allowed->options.end())
      return usageError("unknown option '" + std::string(a) + "' for 'project " + out.command + "'");
    if (std::find(seen.begin(), seen.end(), a) != seen.end())
      return usageError("option '" + std::string(a) + "' given twice");
    seen.push_back(a);
    if (a == "--json") {
      out.json = true;
      continue;
    }
    if (i + 1 >= args.size()) return usageError("option '" + std::string(a) + "' needs a value");
    std::string value(args[++i]);
    if (a == "--title") out.title = value;
    else if (a == "--lang") out.lang = value;
    else if (a == "--number") out.number = value;
    else if (a == "--text") out.text = value;
  }
  if (!haveFile) return usageError("no FILE given");
  if (out.lang && *out.lang != "en" && *out.lang != "fr")
    return usageError("--lang takes en or fr");
  if ((out.command == "add" || out.command == "text") && !out.number)
    return usageError("'project " + out.command + "' needs --number");
  return -1;
}

// The number as the command line gives it (UTF-8) into a description: short numbers
// of up to five characters as stored, longer ones as six digits with a suffix.
void setNumber(SectionDescription& d, const std::string& utf8) {
  std::string number = zeq::codepage::utf8ToCp437(utf8);
  if (number.size() <= 5) zeq::section_number::setShortNumber(d, number);
  else zeq::section_number::parseNumber(d, number);
}

// Opens and loads for the subcommand; a partly damaged division chain is only a warning.
int openAndLoad(ZEQPIO& store, const Options& o, int mode, int& slot) {
  int rc = store.openProjectFile(o.file, mode, slot);
  if (rc != 0) return fail(o.command.c_str(), "openProjectFile", rc);
  rc = store.loadProjectTables(slot);
  if (rc == zeq::rc::kLoadWarnings) {
    std::fprintf(stderr, "project %s: warning: some division blocks were dropped, rc=%d\n",
                 o.command.c_str(), rc);
  } else if (rc != 0) {
    return fail(o.command.c_str(), "loadProjectTables", rc);
  }
  return 0;
}

int commandNew(const Options& o) {
  ZEQPIO store;
  int slot = 0;
  SlotGuard guard(store, slot);
  std::uint8_t language = (o.lang && *o.lang == "fr") ? 1 : 0;
  int rc = store.createProjectSlot(0, slot, language, 0, o.file, true);
  if (rc != 0) return fail("new", "createProjectSlot", rc);
  zeq::ProjectSlot& s = store.slot(slot);
  s.header->setTitle(zeq::codepage::utf8ToCp437(o.title.value_or("NewProject")));
  s.headerDirty = 1;
  rc = store.writeChangedBlocks(slot);
  if (rc != 0) return fail("new", "writeChangedBlocks", rc);
  return 0;
}

int commandAdd(const Options& o) {
  ZEQPIO store;
  int slot = 0;
  SlotGuard guard(store, slot);
  if (int status = openAndLoad(store, o, 2, slot); status != 0) return status;

  SectionDescription d;
  d.kind = 0;
  d.state = zeq::state::kFromMaster;
  setNumber(d, *o.number);
  d.setTitle(zeq::codepage::utf8ToCp1252(o.title.value_or("")));
  d.type = zeq::texttype::kLinePair;
  if (o.text) {
    // Until the header utilities classify texts, a leading format line means native text.
    std::string head;
    int rc = zeq::files::readWholeFile(*o.text, head, 2);
    if (rc != 0) return fail("add", "readWholeFile", rc);
    d.type = zeq::startsWithFormatLine(head) ? zeq::texttype::kLinePair : zeq::texttype::kOther;
  }

  SectionHandle handle;
  int rc = store.addSectionRecord(slot, d, o.text ? &*o.text : nullptr, handle, nullptr, nullptr);
  if (rc != 0) return fail("add", "addSectionRecord", rc);
  rc = store.writeChangedBlocks(slot);
  if (rc != 0) return fail("add", "writeChangedBlocks", rc);
  std::printf("%4.4X\n", static_cast<unsigned>(handle.value));
  return 0;
}

// Bytes outside printable ASCII as \xNN; the line's CR LF is left off.
std::string printable(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") bytes.remove_suffix(2);
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%2.2X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

std::string stampText(const zeq::DateStamp& stamp) {
  if (!stamp.isSet()) return {};
  std::string s(stamp.date());
  s += ' ';
  s += stamp.time();
  return zeq::codepage::cp437ToUtf8(s);
}

std::string hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%*.*X", digits, digits, value);
  return buf;
}

struct EntryView {
  std::string handle;
  std::string number;
  std::string numberText;
  std::string title;
  std::uint32_t recordOffset = 0;
  std::optional<std::uint64_t> recordAbsolute;
  std::string source;
  std::string edit;
};

EntryView viewOf(ZEQPIO& store, const SectionEntry& e, SectionHandle h) {
  EntryView v;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%4.4X", static_cast<unsigned>(h.value));
  v.handle = buf;
  v.number = zeq::codepage::cp437ToUtf8(zeq::section_number::formatNumber(e.desc));
  v.numberText = zeq::codepage::cp437ToUtf8(e.desc.numberText.view());
  v.title = zeq::codepage::cp1252ToUtf8(e.desc.title.view());
  v.recordOffset = e.recordOffset;
  if (e.recordOffset != 0) v.recordAbsolute = store.recordFileOffset(h);
  v.source = stampText(e.desc.source);
  v.edit = stampText(e.edit);
  return v;
}

int commandDump(const Options& o) {
  ZEQPIO store;
  int slot = 0;
  SlotGuard guard(store, slot);
  if (int status = openAndLoad(store, o, 1, slot); status != 0) return status;

  const zeq::ProjectSlot& s = store.slot(slot);
  const zeq::ProjectHeader& h = *s.header;
  std::array<std::uint8_t, zeq::FormatLine::kShortTextLength> formatText{};
  int rc = store.getProjectDefaultFormatText(slot, formatText);
  if (rc != 0) return fail("dump", "getProjectDefaultFormatText", rc);
  const std::string defaultFormat =
      printable(std::string_view(reinterpret_cast<const char*>(formatText.data()), formatText.size()));
  const std::string title = zeq::codepage::cp437ToUtf8(h.title.view());
  const zeq::DivisionTable& divisions = *s.divisions;
  const int divisionCount = std::min<int>(divisions.count, zeq::kMaxDivisions);

  if (o.json) {
    // Keys in the order shown, header first.
    using json = nlohmann::ordered_json;
    json header = {
        {"kind", h.kind},
        {"language", h.language},
        {"title", title},
        {"readOnly", h.readOnly},
        {"version", h.version},
        {"subVersion", h.subVersion},
        {"layoutKind", h.defaultHeaderLayout},
        {"locOptions", h.locOptions},
        {"margins", json::array({h.margins[0], h.margins[1], h.margins[2], h.margins[3]})},
        {"defaultFormat", defaultFormat},
    };
    json divisionList = json::array();
    for (int d = 1; d <= divisionCount; ++d) {
      if (!divisions.records[d - 1]) continue;
      const zeq::DivisionRecord& record = *divisions.records[d - 1];
      const std::uint32_t offset = divisions.offsets[d - 1];
      json sections = json::array();
      const int count = std::min<int>(record.count, zeq::kSectionsPerDivision);
      for (int n = 1; n <= count; ++n) {
        const SectionEntry& e = record.entries[n - 1];
        EntryView v = viewOf(store, e, SectionHandle::make(slot, d, n));
        sections.push_back({
            {"handle", v.handle},
            {"number", v.number},
            {"numberText", v.numberText},
            {"title", v.title},
            {"kind", e.desc.kind},
            {"type", e.desc.type},
            {"state", e.desc.state},
            {"marks", e.desc.marks},
            {"flagBits", e.desc.flagBits},
            {"flagValues", e.desc.flagValues},
            {"formatOption", e.format.option},
            {"formatFlags", e.format.flags},
            {"source", v.source.empty() ? json(nullptr) : json(v.source)},
            {"edit", v.edit.empty() ? json(nullptr) : json(v.edit)},
            {"recordOffset", v.recordOffset},
            {"recordAbsolute", v.recordAbsolute ? json(*v.recordAbsolute) : json(nullptr)},
            {"linkWord", e.linkWord},
            {"copyLevel", e.copyLevel},
        });
      }
      divisionList.push_back({{"division", d}, {"offset", offset}, {"count", record.count},
                              {"sections", std::move(sections)}});
    }
    json all = {{"header", std::move(header)}, {"divisions", std::move(divisionList)}};
    put(all.dump(2, ' ', false, json::error_handler_t::replace));
    put("\n");
    return 0;
  }

  std::string out;
  auto line = [&out](const char* label, const std::string& value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "  %-16s", label);
    out += buf;
    out += value;
    out += '\n';
  };
  out += "header\n";
  line("kind", std::to_string(h.kind));
  line("language", std::to_string(h.language) + (h.language == 0 ? " (English)" : " (French)"));
  line("title", "\"" + title + "\"");
  line("read-only", std::to_string(h.readOnly));
  line("version", std::to_string(h.version) + "." + std::to_string(h.subVersion));
  line("layout kind", std::to_string(h.defaultHeaderLayout));
  line("LOC options", hex(h.locOptions, 2));
  line("margins", std::to_string(h.margins[0]) + "," + std::to_string(h.margins[1]) + "," +
                      std::to_string(h.margins[2]) + "," + std::to_string(h.margins[3]));
  line("default format", defaultFormat);
  line("divisions", std::to_string(divisions.count));
  for (int d = 1; d <= divisionCount; ++d) {
    if (!divisions.records[d - 1]) continue;
    const zeq::DivisionRecord& record = *divisions.records[d - 1];
    const std::uint32_t offset = divisions.offsets[d - 1];
    out += "\ndivision " + std::to_string(d) + "  offset " + std::to_string(offset) + "  count " +
           std::to_string(record.count) + "\n";
    const int count = std::min<int>(record.count, zeq::kSectionsPerDivision);
    for (int n = 1; n <= count; ++n) {
      const SectionEntry& e = record.entries[n - 1];
      EntryView v = viewOf(store, e, SectionHandle::make(slot, d, n));
      out += "  " + v.handle + "  " + v.number + "  \"" + v.title + "\"\n";
      out += "        number text \"" + v.numberText + "\"  kind " + std::to_string(e.desc.kind) +
             "  type " + std::to_string(e.desc.type) + "  state " + std::to_string(e.desc.state) +
             "  marks " + hex(e.desc.marks, 2) + "  bytes 48/49 " + hex(e.desc.flagBits, 2) + "/" +
             hex(e.desc.flagValues, 2) + "\n";
      out += "        format option " + hex(e.format.option, 2) + "  flags " + hex(e.format.flags, 2) +
             "  link " + hex(e.linkWord, 4) + "  copy level " + std::to_string(e.copyLevel) + "\n";
      out += "        source " + (v.source.empty() ? std::string("-") : v.source) + "  edit " +
             (v.edit.empty() ? std::string("-") : v.edit) + "\n";
      out += "        record " + (v.recordAbsolute ? std::to_string(v.recordOffset) + " (at " +
                                                         std::to_string(*v.recordAbsolute) + ")"
                                                   : std::string("none")) +
             "\n";
    }
  }
  put(out);
  return 0;
}

int commandText(const Options& o) {
  ZEQPIO store;
  int slot = 0;
  SlotGuard guard(store, slot);
  if (int status = openAndLoad(store, o, 1, slot); status != 0) return status;

  SectionDescription wanted;
  setNumber(wanted, *o.number);

  // The live section with that number; the last one in table order wins.
  const zeq::DivisionTable& divisions = *store.slot(slot).divisions;
  SectionHandle found = SectionHandle::none();
  const int divisionCount = std::min<int>(divisions.count, zeq::kMaxDivisions);
  for (int d = 1; d <= divisionCount; ++d) {
    if (!divisions.records[d - 1]) continue;
    const zeq::DivisionRecord& record = *divisions.records[d - 1];
    const int count = std::min<int>(record.count, zeq::kSectionsPerDivision);
    for (int n = 1; n <= count; ++n) {
      const SectionEntry& e = record.entries[n - 1];
      if (e.edit.isSet()) continue;
      if (zeq::section_number::compareFormatted(e.desc, wanted) != 0) continue;
      found = SectionHandle::make(slot, d, n);
    }
  }
  if (found.isNone()) {
    std::fprintf(stderr, "project text: no live section numbered \"%s\" in %s\n", o.number->c_str(),
                 o.file.c_str());
    return kExitFailure;
  }
  const std::uint64_t offset = store.recordFileOffset(found);
  if (offset == 0) {
    std::fprintf(stderr, "project text: section \"%s\" has no text record, rc=%d\n", o.number->c_str(),
                 zeq::rc::kNoRecord);
    return kExitFailure;
  }

  std::string text;
  int rc = store.readSectionRecord(slot, offset, nullptr, nullptr, &text, nullptr);
  if (rc != 0) return fail("text", "readSectionRecord", rc);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "project text: writing to stdout failed: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (int status = parseArguments(argc, argv, options); status >= 0) return status;
  if (options.command == "new") return commandNew(options);
  if (options.command == "add") return commandAdd(options);
  if (options.command == "dump") return commandDump(options);
  return commandText(options);
}
