// zeqtool section meta FILE [--json]: the structure list the program builds from a section file.
// zeqtool section compare BASE VIEWED [--json]: the viewed list after its compare with the base.
// zeqtool section html FILE [--base BASE] [--out OUT]: the viewer's page of the section.
// zeqtool section rtf FILE [--out OUT]: the Word document, without export options.
// zeqtool section rewrite FILE [--out OUT]: the structure list written back as line-pair text.

#include "tools/zeqtool_section.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/codepage/codepage.hpp"
#include "platform/files/whole_file.hpp"
#include "store/escaped_bytes.hpp"
#include "text/editor_format_writer.hpp"
#include "text/html_writer.hpp"
#include "text/line_pair_text.hpp"
#include "text/rtf_writer.hpp"
#include "text/structure_list.hpp"
#include "tools/zeqtool_common.hpp"

namespace zeqtool {
namespace {

// Shows what the program makes of one section file, or of two compared ones, as a listing, JSON, a
// page, a Word document or native text. runSection checks the arguments and hands over to one
// function per subcommand. Two paths lead on from there: meta, compare and html turn the file into
// a structure list through build, while rtf and rewrite load the raw text through readSection and
// leave the parsing to the library. Both paths ask sectionReadingOf for format and language first,
// because the later steps take these as given. Errors go to stderr with an exit status, results to
// stdout or to the file of --out.
constexpr const char* kSectionUsage =
    "usage: zeqtool section meta FILE.mas [--json]\n"
    "       zeqtool section compare BASE.mas VIEWED.mas [--json]\n"
    "       zeqtool section html FILE.mas [--base BASE.mas] [--out OUT.htm]\n"
    "       zeqtool section rtf FILE.mas [--out OUT.rtf]\n"
    "       zeqtool section rewrite FILE.mas [--out OUT.mas]\n"
    "\n"
    "  meta     build the structure list of the section and show its elements\n"
    "  compare  compare the viewed section with its base and show the viewed list with\n"
    "           each element's match state and its partner in the base\n"
    "  html     the section's page as the section viewer shows it; with --base, compared\n"
    "           with BASE and with the revision colours\n"
    "  rtf      the section as a Word document (RTF), as an export without options\n"
    "           writes it: the built-in header layout, no list numbering\n"
    "  rewrite  the section's structure list written back as native text, as every\n"
    "           rewrite of the program ends; the format line is kept byte for byte\n";

// Format line: bytes 0 and 3, then '!' or a blank; its column stops stand at bytes 6.. as
// column + 32, and byte 45 is the language mark ('!' French, blank English).
constexpr std::size_t kLanguageMarkAt = 45;
constexpr std::size_t kFirstStopAt = 6;
constexpr int kStopBias = 32;

int usageError(const std::string& why) { return printUsageError(why, kSectionUsage); }

// Code page 437 as UTF-8 for display; control bytes as \xHH so that a line stays a line.
std::string shown(std::string_view cp437) { return zeq::escapeBytes(cp437, {.cp437AsUtf8 = true}); }

// Without a "<br>", find gives npos and substr returns the whole text. "SCOPE<br>General" becomes
// "SCOPE".
std::string firstLine(const std::string& text) { return text.substr(0, text.find("<br>")); }

// Every value other than the alternate format is shown as standard, so a further format would need
// its own case here.
const char* formatName(int format) { return format == zeq::kAlternateFormat ? "1 (alternate)" : "0 (standard)"; }
const char* languageName(bool french) { return french ? "fr" : "en"; }

// A list built from a file. The parser reads the file's bytes in place while it builds;
// the list keeps what it needs of them, so the bytes make way for the next file's.
struct BuiltList {
  // Plain values worked out before the list is built, still usable after the file's bytes have
  // been replaced.
  SectionReading reading;
  // Owns the structure list, which is reached through its elements member. References taken to
  // that list hold only as long as this object does.
  std::unique_ptr<zeq::DocExportMeta> builder;
};

// `bytes` is where the file is read: the storage of the last file read serves again.
int build(const std::string& path, zeq::files::FileBytes& bytes, BuiltList& out) {
  // Succeeds with 0 only when the builder holds a list, so callers dereference elements without a
  // check of their own. On failure the message has already been printed and the caller just passes
  // the status on.
  std::string why;
  if (const int rc = zeq::files::readWholeFile(path, bytes, zeq::files::kSectionTextInput, &why); rc != 0) {
    // The reader's own reason is preferred. The general message with the path serves only when it
    // gave none.
    if (!why.empty())
      std::fprintf(stderr, "section: %s, rc=%d\n", why.c_str(), rc);
    else
      std::fprintf(stderr, "section: cannot read %s, rc=%d\n", path.c_str(), rc);
    return kExitFailure;
  }
  // The reading has to come first: the builder is constructed with its format, and the language
  // and the format-line flag are needed before the elements are collected.
  out.reading = sectionReadingOf(bytes.view());
  out.builder = std::make_unique<zeq::DocExportMeta>(out.reading.format);
  out.builder->french = out.reading.french;
  out.builder->setRange(bytes.data(), static_cast<int>(bytes.size()));
  const int built = out.builder->collectElements(out.reading.hasFormatLine ? 1 : 0);
  // Must follow collectElements, which works on the range. Leaving the range set would keep the
  // builder pointing into a buffer that compare and html fill again with their second file.
  out.builder->setRange(nullptr, 0);  // the bytes are the next file's
  // A count of zero and a missing list are treated alike, as a file without section text.
  if (built == 0 || !out.builder->elements) {
    std::fprintf(stderr, "section: %s holds no section text\n", path.c_str());
    return kExitFailure;
  }
  return 0;
}

// The note at the end tells the reader that format and language are defaults and were not read
// from the file.
std::string readingLine(const SectionReading& r) {
  return std::string("format ") + formatName(r.format) + ", language " + languageName(r.french) +
         (r.hasFormatLine ? "" : " (no format line)");
}

// Lists the elements in list order, numbered from 0. Both forms give the text in full with its
// "<br>" breaks, unlike compare, which cuts it at the first one.
int meta(const std::string& path, bool json) {
  zeq::files::FileBytes bytes;
  BuiltList b;
  if (const int rc = build(path, bytes, b); rc != 0) return rc;
  const zeq::MyMetaList& list = *b.builder->elements;
  if (json) {
    using ordered = nlohmann::ordered_json;
    // The ordered JSON type keeps keys as inserted; the plain one would sort them by name.
    ordered j;
    j["file"] = path;
    j["format"] = b.reading.format;
    j["language"] = languageName(b.reading.french);
    j["formatLine"] = b.reading.hasFormatLine;
    ordered elements = ordered::array();
    int index = 0;
    for (const zeq::DocMeta& e : list)
      elements.push_back({{"index", index++},
                          {"kind", e.kind},
                          {"code", e.code},
                          {"layout", e.layout},
                          {"numberText", shown(e.numberText)},
                          {"numberGap", e.numberGap},
                          {"text", shown(e.text)},
                          {"marks", shown(e.marks)}});
    j["elements"] = std::move(elements);
    // The replace handler matters for the file path, which goes in as given: bytes that are not
    // valid UTF-8 become replacement characters, where the default handler would throw.
    const std::string s = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::printf("%s\n", s.c_str());
    return 0;
  }
  std::string out = readingLine(b.reading) + "\n";
  int index = 0;
  // Only numbers and fixed words go through this buffer. Four integers of at most 11 characters
  // and 29 characters of fixed text make 73, which fits in 96. The strings have no such bound and
  // are appended to out directly.
  char buf[96];
  for (const zeq::DocMeta& e : list) {
    std::snprintf(buf, sizeof buf, "%4d kind %2d code %3d layout %d number \"", index++, e.kind, e.code, e.layout);
    out += buf;
    out += shown(e.numberText);
    out +=
        "\" gap " + std::to_string(e.numberGap) + " text \"" + shown(e.text) + "\" marks \"" + shown(e.marks) + "\"\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

// None leaves the switch by break, so it shares the closing return with any value outside the
// enumeration.
const char* scopeName(zeq::CompareScope s) {
  switch (s) {
    case zeq::CompareScope::ByParts: return "by parts";
    case zeq::CompareScope::Whole: return "whole";
    case zeq::CompareScope::None: break;
  }
  return "not compared";
}

// The states and partners are written into the viewed list, and the partners refer to elements of
// the base list, so both builders are kept until the output is done. One buffer serves both files
// in turn, which works because build detaches the first list from it before the second read.
int compare(const std::string& basePath, const std::string& viewedPath, bool json) {
  zeq::files::FileBytes bytes;
  BuiltList base;
  BuiltList viewed;
  if (const int rc = build(basePath, bytes, base); rc != 0) return rc;
  if (const int rc = build(viewedPath, bytes, viewed); rc != 0) return rc;
  // The direction counts: the viewed builder is the one called and the base is its argument.
  // Swapping them would put the match states on the wrong list.
  const zeq::CompareScope scope = viewed.builder->alignMetaLists(*base.builder);
  const zeq::MyMetaList& baseList = *base.builder->elements;
  const zeq::MyMetaList& list = *viewed.builder->elements;

  auto partnerIndex = [&baseList](const zeq::DocMeta& e) { return baseList.indexOf(e.partner); };
  if (json) {
    using ordered = nlohmann::ordered_json;
    ordered j;
    j["base"] = {{"file", basePath}, {"format", base.reading.format}, {"language", languageName(base.reading.french)}};
    j["viewed"] = {
        {"file", viewedPath}, {"format", viewed.reading.format}, {"language", languageName(viewed.reading.french)}};
    j["compared"] = scopeName(scope);
    ordered elements = ordered::array();
    int index = 0;
    for (const zeq::DocMeta& e : list) {
      // A negative index means that the element has no partner in the base. JSON shows it as null,
      // the listing as "-".
      const int p = partnerIndex(e);
      elements.push_back({{"index", index++},
                          {"state", zeq::matchStateName(e.matchState)},
                          {"kind", e.kind},
                          {"numberText", shown(e.numberText)},
                          {"text", shown(firstLine(e.text))},
                          {"partner", p >= 0 ? ordered(p) : ordered(nullptr)}});
    }
    j["elements"] = std::move(elements);
    const std::string s = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::printf("%s\n", s.c_str());
    return 0;
  }
  // Line by line through stdout's buffer: a long listing is never held whole.
  std::string out = std::string("compared ") + scopeName(scope) + "\n";
  out += "base   " + readingLine(base.reading) + "\n";
  out += "viewed " + readingLine(viewed.reading) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  int index = 0;
  char buf[96];
  for (const zeq::DocMeta& e : list) {
    const int p = partnerIndex(e);
    // The string made by to_string lives until the end of this full expression, so its c_str is
    // valid during the call but must not be stored for later. A state name too long for the buffer
    // would be cut off, not written past its end.
    std::snprintf(buf, sizeof buf, "%4d %-10s kind %2d partner %4s number \"", index++,
                  zeq::matchStateName(e.matchState), e.kind, p >= 0 ? std::to_string(p).c_str() : "-");
    out.assign(buf);
    out += shown(e.numberText);
    out += "\" text \"";
    // Cuts at the first "<br>" as firstLine does, but on a view, which spares a copy of the text
    // for each element.
    out += shown(std::string_view(e.text).substr(0, e.text.find("<br>")));
    out += "\"\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  return 0;
}

// With a base, the compare runs first and marks the viewed list, and the page is then written from
// that list. Without one, base stays empty and its null builder is not touched.
int html(const std::string& path, const std::string* basePath, const std::string* outPath) {
  zeq::files::FileBytes bytes;
  BuiltList viewed;
  BuiltList base;
  if (const int rc = build(path, bytes, viewed); rc != 0) return rc;
  // The scope returned by the compare is dropped on purpose: the page is written whether or not
  // the two lists could be compared.
  if (basePath) {
    if (const int rc = build(*basePath, bytes, base); rc != 0) return rc;
    (void)viewed.builder->alignMetaLists(*base.builder);
  }
  zeq::MyMetaList& list = *viewed.builder->elements;
  // The same bytes for the file and for stdout: CR LF after every line.
  const std::string page = zeq::htmlPageBytes(list, list.formatIndex, viewed.reading.french, false);
  if (outPath) {
    if (const int rc = zeq::writeHtmlPageBytes(*outPath, page); rc != 0) {
      std::fprintf(stderr, "section html: cannot write %s, rc=%d\n", outPath->c_str(), rc);
      return kExitFailure;
    }
    return 0;
  }
  std::fwrite(page.data(), 1, page.size(), stdout);
  return 0;
}

// The counterpart of build for commands that need the text itself. The bytes stay in the caller's
// string, since the library parses them after this returns. The command name is used only in the
// messages.
int readSection(const char* command, const std::string& path, std::string& text, SectionReading& reading) {
  std::string why;
  if (const int rc = zeq::files::readWholeFile(path, text, zeq::files::kSectionTextInput, &why); rc != 0) {
    if (!why.empty())
      std::fprintf(stderr, "section %s: %s, rc=%d\n", command, why.c_str(), rc);
    else
      std::fprintf(stderr, "section %s: cannot read %s, rc=%d\n", command, path.c_str(), rc);
    return kExitFailure;
  }
  reading = sectionReadingOf(text);
  return 0;
}

// The null argument stands for the absent export options. A false result is reported as a file
// without section text, and nothing is written in that case.
int rtf(const std::string& path, const std::string* outPath) {
  std::string text;
  SectionReading reading;
  if (const int rc = readSection("rtf", path, text, reading); rc != 0) return rc;
  std::string bytes;
  if (!zeq::sectionTextToRtfBytes(text, reading.french, nullptr, bytes, reading.hasFormatLine)) {
    std::fprintf(stderr, "section rtf: %s holds no section text\n", path.c_str());
    return kExitFailure;
  }
  return emitBytes("section rtf", bytes, outPath);
}

int rewrite(const std::string& path, const std::string* outPath) {
  std::string text;
  SectionReading reading;
  if (const int rc = readSection("rewrite", path, text, reading); rc != 0) return rc;
  const std::string bytes = zeq::rewriteSectionText(text, reading.format, reading.french);
  // Empty output is the only sign of failure here, so it is caught before emitBytes could create
  // or replace a file with nothing in it.
  if (bytes.empty()) {
    std::fprintf(stderr, "section rewrite: %s holds no section text\n", path.c_str());
    return kExitFailure;
  }
  return emitBytes("section rewrite", bytes, outPath);
}

}  // namespace

SectionReading sectionReadingOf(std::string_view text) {
  SectionReading r;
  // The length test comes first, so that the three bytes can be indexed. A text that fails any of
  // these tests is taken to have no format line, and the reading goes back with its defaults.
  if (text.size() < 3 || text[0] != 0 || text[1] != 3 || (text[2] != ' ' && text[2] != '!')) return r;
  r.hasFormatLine = true;
  // Byte 45 exists only from 46 bytes on. A shorter text counts as not French.
  r.french = text.size() > kLanguageMarkAt && text[kLanguageMarkAt] == '!';
  // The alternate format when its first eleven stops are the alternate row.
  bool alternate = text.size() >= kFirstStopAt + zeq::kColumnLevels;
  // One stop that differs ends the loop and settles on the standard format. Level 1 is read from
  // byte 6 and level 11 from byte 16, which is why the size test above asks for 6 plus the number
  // of levels.
  for (int level = 1; alternate && level <= zeq::kColumnLevels; ++level) {
    // A byte of 42 gives column 10. The cast keeps bytes from 128 up positive where char is
    // signed; without it they would turn into negative columns.
    const int stop = static_cast<unsigned char>(text[kFirstStopAt + static_cast<std::size_t>(level - 1)]) - kStopBias;
    alternate = stop == zeq::columnStop(zeq::kAlternateFormat, level);
  }
  r.format = alternate ? zeq::kAlternateFormat : zeq::kStandardFormat;
  return r;
}

int runSection(int argc, char** argv) {
  // Help is looked for before anything else, so it is printed even when another argument is wrong
  // or the subcommand is missing.
  for (int i = 0; i < argc; ++i) {
    if (isHelpOption(argv[i])) {
      std::fputs(kSectionUsage, stdout);
      return 0;
    }
  }
  // No argument and an empty first argument end in the same message. Past that check argc is at
  // least 1, which the argc - 1 and argv + 1 below rely on.
  const std::string_view command = argc >= 1 ? argv[0] : "";
  if (command.empty()) return usageError("no section subcommand given");
  // The commands with a document as their result. They accept --out and refuse --json; meta and
  // compare do the reverse.
  const bool writes = command == "html" || command == "rtf" || command == "rewrite";
  if (command != "meta" && command != "compare" && !writes)
    return usageError("unknown subcommand 'section " + std::string(command) + "'");
  bool json = false;
  std::optional<std::string> base;
  std::optional<std::string> out;
  std::vector<std::string> files;
  for (OptionReader r(argc - 1, argv + 1); r.next();) {
    const std::string_view a = r.current();
    // An option that does not belong to the subcommand fails its test here and falls through to
    // the unknown-option branch, as "--base" does with rtf. The known options must therefore be
    // tested before isOption.
    if (a == "--json" && !writes) {
      json = true;
    } else if ((a == "--base" && command == "html") || (a == "--out" && writes)) {
      // The value lands in whichever optional the condition picks, so a new option that takes a
      // value has to extend both this choice and the test above.
      if (!r.takeValue(a == "--base" ? base : out)) return usageError(r.why());
    } else if (r.isOption()) {
      return usageError(r.unknownOption());
    } else {
      files.emplace_back(a);
    }
  }
  // File names are gathered first and counted after the loop, so options may stand before, between
  // or after them.
  const std::size_t wanted = command == "compare" ? 2 : 1;
  if (files.size() < wanted) return usageError(wanted == 1 ? "no FILE given" : "BASE and VIEWED are needed");
  if (files.size() > wanted) return usageError("too many files given");
  // An option that was not given is passed as a null pointer. The others point into the optionals
  // of this function, which outlive the call.
  if (command == "html") return html(files[0], base ? &*base : nullptr, out ? &*out : nullptr);
  if (command == "rtf") return rtf(files[0], out ? &*out : nullptr);
  if (command == "rewrite") return rewrite(files[0], out ? &*out : nullptr);
  // Only meta and compare can get this far, since unknown names were refused above and the other
  // three have returned. A new subcommand needs its own line before this one, or it would run as
  // compare and read a second file name that may not be there.
  return command == "meta" ? meta(files[0], json) : compare(files[0], files[1], json);
}

}  // namespace zeqtool
