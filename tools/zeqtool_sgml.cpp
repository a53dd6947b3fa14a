// zeqtool sgml tokens FILE.sgm: the tokenizer's token stream over a master, one token a
// line, with the character data read before each token.
// zeqtool sgml header FILE.sgm [--json]: the section header the header-only parse reads.
// zeqtool sgml parse FILE.sgm [--lang en|fr] [--out OUT.mas]: the line-pair text the full
// parse lays out, as the store checks it out (after the parser's format record line).
// zeqtool sgml stats FILE.sgm [--json]: statistics and citation summaries of the parse.

#include "tools/zeqtool_sgml.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/sgml_parser.hpp"
#include "model/sgml_piece_reader.hpp"
#include "model/sgml_tokenizer.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/file.hpp"
#include "store/escaped_bytes.hpp"
#include "tools/zeqtool_common.hpp"

namespace zeqtool {
namespace {

// Gives the tool its sgml subcommands. runSgml picks one by its first argument, checks the
// remaining arguments and calls tokens, header, parse or stats. tokens drives the tokenizer itself
// and header runs only the parser's header pass, while parse and stats both go through openMaster
// and then ParseAndWriteText, parse with a TextOut sink and stats with none. header and stats turn
// the master's text into UTF-8, tokens escapes it, and parse passes the bytes on unchanged.
// Messages go to standard error, and a failed run gives kExitFailure.
constexpr const char* kSgmlUsage =
    "usage: zeqtool sgml tokens FILE.sgm\n"
    "       zeqtool sgml header FILE.sgm [--json]\n"
    "       zeqtool sgml parse FILE.sgm [--lang en|fr] [--out OUT.mas]\n"
    "       zeqtool sgml stats FILE.sgm [--json]\n"
    "\n"
    "  tokens  every token of the master: kind (start, end, comment), the name as written,\n"
    "          the attributes and text=\"...\" with the character data before it; a last\n"
    "          line eof text=\"...\" with any text left at the end. Bytes outside\n"
    "          0x20-0x7E, '\\' and '\"' are shown as \\xNN.\n"
    "  header  the header of the first section element as the header utilities read it:\n"
    "          number, id, English and French title and the quarter-end date of its\n"
    "          approval, one 'name: value' line each or one JSON object with --json;\n"
    "          empty fields when the file has no section element at its top level.\n"
    "  parse   every section of the master laid out as line-pair text in the language\n"
    "          (default en), written unchanged to standard output or OUT.mas; each section\n"
    "          starts with its 48-byte format record line.\n"
    "  stats   the element statistics of the last section and the standards and section\n"
    "          references cited by all sections, as text or one JSON object.\n";

int usageError(const std::string& why) { return printUsageError(why, kSgmlUsage); }

// Code page 437 bytes as printable ASCII that reads back between quotes.
std::string escaped(std::string_view bytes) { return zeq::escapeBytes(bytes, {.quoteSafe = true}); }

// The word that opens each token line. Comments share the default branch, so a kind without a case
// of its own would be shown as a comment too.
const char* kindName(zeq::TokenKind kind) {
  switch (kind) {
    case zeq::TokenKind::StartTag: return "start";
    case zeq::TokenKind::EndTag: return "end";
    default: return "comment";
  }
}

// Prints while it reads, so when a master fails part-way the tokens before the failure have
// already gone out, and only the message and the exit status tell that the list is cut short.
int tokens(const std::string& path) {
  std::unique_ptr<zeq::files::File> file;
  std::string why;
  if (int rc = zeq::openSgmlSourceFile(path, file, &why); rc != 0) {
    if (!why.empty())
      std::fprintf(stderr, "sgml tokens: %s, rc=%d\n", why.c_str(), rc);
    else
      std::fprintf(stderr, "sgml tokens: cannot open %s, rc=%d\n", path.c_str(), rc);
    return kExitFailure;
  }
  zeq::TagServr tokenizer;
  tokenizer.setInputPath(path);
  // Success is 1 here, unlike the 0 of the calls around it. The open file moves into the
  // tokenizer, so the local pointer must not be used afterwards.
  if (tokenizer.openFileInput(false, std::move(file)) != 1) {
    std::fprintf(stderr, "sgml tokens: openFileInput failed for %s, rc=%d\n", path.c_str(), zeq::files::kOpenFailed);
    return kExitFailure;
  }
  std::string out;
  zeq::TokenKind kind{};
  std::string name;
  // Any result other than 1 ends the loop, be it the end of the master or a failed read; readError
  // is asked after the loop to tell the two apart.
  while (tokenizer.getTag(kind, name) == 1) {
    out += kindName(kind);
    if (!name.empty()) out += " " + escaped(name);
    for (const zeq::AttributeSlot& a : tokenizer.attributes())
      out += " " + escaped(a.name) + "=\"" + escaped(a.value) + "\"";
    out += " text=\"" + escaped(tokenizer.pendingText()) + "\"\n";
    // Dropped once shown, so that each line carries only the text since the token before it. With
    // "abc" between a start tag and its end tag, the start line does not have it and the end line
    // shows text="abc".
    tokenizer.clearPendingText();
    // Written out in pieces, so the listing of a large master is not held in memory whole. The
    // size is looked at after a full line, so a piece runs over 65536 bytes by up to one line.
    if (out.size() > 65536) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  // This line comes even when no text is left, as eof text="", so a master without any token still
  // gives one line.
  out += "eof text=\"" + escaped(tokenizer.pendingText()) + "\"\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Standard output is buffered, so a full disk or a closed pipe may show only when the rest is
  // flushed.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "sgml tokens: writing to stdout failed\n");
    return kExitFailure;
  }
  if (tokenizer.readError() != 0) {
    std::fprintf(stderr, "sgml tokens: reading %s failed part-way, rc=%d\n", path.c_str(), tokenizer.readError());
    return kExitFailure;
  }
  return 0;
}

int header(const std::string& path, bool json) {
  zeq::SGMLParser parser;
  // Nothing is checked at this call: a master that cannot be opened shows in the result of
  // ParseFileHeader below, with the reason in openError when there is one.
  parser.OpenFile(path);
  if (const int rc = parser.ParseFileHeader(0); rc != 0) {
    if (!parser.openError().empty())
      std::fprintf(stderr, "sgml header: %s, rc=%d\n", parser.openError().c_str(), rc);
    else
      std::fprintf(stderr, "sgml header: cannot open %s, rc=%d\n", path.c_str(), rc);
    return kExitFailure;
  }
  // Refers into the parser, which therefore has to live until the output text is built.
  const zeq::SGMLSectionHeader& h = parser.header();
  using zeq::codepage::cp437ToUtf8;
  std::string out;
  if (json) {
    // The ordered type keeps the fields as listed here; the plain json type would sort them by
    // name. The conversion to UTF-8 is needed as well, since dump throws on a string that is not
    // valid UTF-8.
    const nlohmann::ordered_json object = {{"number", cp437ToUtf8(h.number)},
                                           {"id", cp437ToUtf8(h.id)},
                                           {"englishTitle", cp437ToUtf8(h.englishTitle)},
                                           {"frenchTitle", cp437ToUtf8(h.frenchTitle)},
                                           {"date", cp437ToUtf8(h.date)}};
    out = object.dump(2) + "\n";
  } else {
    out = "number: " + cp437ToUtf8(h.number) + "\n" + "id: " + cp437ToUtf8(h.id) + "\n" +
          "englishTitle: " + cp437ToUtf8(h.englishTitle) + "\n" + "frenchTitle: " + cp437ToUtf8(h.frenchTitle) + "\n" +
          "date: " + cp437ToUtf8(h.date) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "sgml header: writing to stdout failed\n");
    return kExitFailure;
  }
  return 0;
}

// Opens the master for a full parse, read from its file in blocks as the parse goes;
// its file entities are read from its folder, as `sgml tokens` and `sgml header` read
// them. A master that cannot be opened is reported here, before anything is written.
int openMaster(zeq::SGMLParser& parser, const std::string& path, const char* command) {
  // Opened only to find out early whether it can be. It is let go on return, and the parser is
  // given the path alone.
  std::unique_ptr<zeq::files::File> file;
  std::string why;
  if (const int rc = zeq::openSgmlSourceFile(path, file, &why); rc != 0) {
    if (!why.empty())
      std::fprintf(stderr, "sgml %s: %s, rc=%d\n", command, why.c_str(), rc);
    else
      std::fprintf(stderr, "sgml %s: cannot read %s, rc=%d\n", command, path.c_str(), rc);
    return kExitFailure;
  }
  parser.OpenFile(path);
  return 0;
}

// The parse's text written as each section is finished: to standard output, or to the
// output file, which is made at the first write (or at the end, when nothing was).
class TextOut final : public zeq::ParseTextSink {
 public:
  // A null path means standard output. The pointer is kept, not the text, so the caller's string
  // must outlive the sink.
  explicit TextOut(const char* outPath) : outPath_(outPath) {}
  // Closes the file when finish was not reached, as after a failed parse. finish clears file_
  // after its own close, so the file is not closed twice.
  ~TextOut() override {
    if (file_ != nullptr && file_ != stdout) std::fclose(file_);
  }
  // A copy would hold the same FILE, and both destructors would close it.
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  // Gives 0 or kWriteFailed. The file is made even for an empty piece, because open comes first
  // and writing no bytes counts as done.
  int write(std::string_view bytes) override {
    if (!open()) return zeq::files::kWriteFailed;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      failed_ = true;
      return zeq::files::kWriteFailed;
    }
    return 0;
  }
  // True when the file could not be made as well as when a write came up short. parse asks it to
  // tell the sink's failure from one of the parser's own.
  bool failed() const { return failed_; }

  // Flushes or closes what was written: 0, or the exit status after the message.
  int finish(const char* command) {
    // Calling open here makes an empty output file when the parse wrote nothing. After an earlier
    // failure it is skipped and the failure is reported.
    if (!failed_ && open()) {
      // The last buffered bytes are written only now, so a full disk can show here after every
      // write has succeeded.
      const bool ok = file_ == stdout ? std::fflush(stdout) == 0 : std::fclose(file_) == 0;
      // Cleared whether or not the close worked: after fclose the FILE is gone in either case, and
      // the destructor must not touch it.
      if (file_ != stdout) file_ = nullptr;
      if (ok) return 0;
      failed_ = true;
    }
    return report(command);
  }
  // Picks the message by how far the output got: no path is standard output, a file that was made
  // failed in writing, and one that was not made could not be created.
  int report(const char* command) const {
    if (outPath_ == nullptr)
      std::fprintf(stderr, "sgml %s: writing to stdout failed\n", command);
    else if (created_)
      std::fprintf(stderr, "sgml %s: writing %s failed\n", command, outPath_);
    else
      std::fprintf(stderr, "sgml %s: cannot create %s\n", command, outPath_);
    return kExitFailure;
  }

 private:
  // Opens the output at the first call and returns at once on later ones. After a failed creation
  // failed_ keeps it from trying again.
  bool open() {
    if (file_ != nullptr) return true;
    if (failed_) return false;
    if (outPath_ == nullptr) {
      file_ = stdout;
      return true;
    }
    // Binary mode keeps the line ends as the parser gave them, and w empties a file that is
    // already there. The e is the C library's flag for closing the file when another program is
    // executed.
    file_ = std::fopen(outPath_, "wbe");
    if (file_ == nullptr) {
      failed_ = true;
      return false;
    }
    created_ = true;
    return true;
  }

  const char* outPath_;
  // Null before the first write and again after finish has closed it. When it is stdout, it is
  // flushed but not closed.
  std::FILE* file_ = nullptr;
  bool created_ = false;
  bool failed_ = false;
};

// The message and exit status of a full parse that did not end well.
int parseFailure(int rc, const std::string& path, const char* command) {
  if (rc == zeq::files::kReadFailed)
    std::fprintf(stderr, "sgml %s: reading %s failed part-way, rc=%d\n", command, path.c_str(), rc);
  else
    std::fprintf(stderr, "sgml %s: parsing %s failed, rc=%d\n", command, path.c_str(), rc);
  return kExitFailure;
}

// The master is tried before the sink exists, so a master that cannot be opened leaves an existing
// output file as it was. A parse that fails later leaves in place what was written up to then.
int parse(const std::string& path, int language, const char* outPath) {
  zeq::SGMLParser parser;
  if (const int rc = openMaster(parser, path, "parse"); rc != 0) return rc;
  TextOut out(outPath);
  zeq::ParseSelection selection;
  // The citations are not written: each section's is let go once it is done.
  if (const int rc = parser.ParseAndWriteText(language, 0, &out, selection, 0, zeq::CitationSummaries::Dropped);
      rc != 0)
    return out.failed() ? out.report("parse") : parseFailure(rc, path, "parse");
  return out.finish("parse");
}

int writeOut(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "sgml stats: writing to stdout failed\n");
    return kExitFailure;
  }
  return 0;
}

// These three lists go by position and are indexed by the sizes of the statistics arrays without a
// check. A block, row or counter added there needs its name added here at the same place. For
// example blocks[1][5][3] is shown as part1, tables, standardRefs.
const char* const kBlockNames[] = {"total", "part1", "part2", "part3", "notes"};
const char* const kRowNames[] = {"paragraphs", "subParagraphs", "specNotes", "other", "textBlocks", "tables"};
const char* const kCounterNames[] = {"private", "public", "neutral", "standardRefs", "sectionRefs"};

// Serves all the summaries: the item's real type decides which fields are added. A RefIDElem gets
// a title, a StandSummElem its separator, organisation and editions. summaryText looks for these
// fields, so renaming one here means changing it there.
nlohmann::ordered_json itemJson(const zeq::ItemElement& item) {
  using zeq::codepage::cp437ToUtf8;
  nlohmann::ordered_json j;
  // An item may have no key text; it is then listed with an empty key.
  const std::string* key = item.keyText();
  j["key"] = cp437ToUtf8(key != nullptr ? *key : std::string());
  if (const auto* reference = dynamic_cast<const zeq::RefIDElem*>(&item)) {
    j["title"] = zeq::codepage::cp1252ToUtf8(reference->title.str());  // titles are kept in ANSI
  }
  j["inGeneral"] = item.inPart1 != 0;
  j["uses"] = item.count;
  if (const auto* standard = dynamic_cast<const zeq::StandSummElem*>(&item)) {
    j["separatorKind"] = standard->separatorKind;
    j["organisationIndex"] = standard->organisationIndex;
    // Made an array from the start, so that an item without editions gives [] and not null.
    nlohmann::ordered_json editions = nlohmann::ordered_json::array();
    for (const auto& e : standard->editions) editions.push_back(cp437ToUtf8(e.str()));
    j["editions"] = editions;
  }
  return j;
}

nlohmann::ordered_json summaryJson(const zeq::SRSummary& summary) {
  nlohmann::ordered_json j;
  j["generalCount"] = summary.generalCount;
  j["otherUses"] = summary.otherUses;
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& item : summary.items) items.push_back(itemJson(*item));
  j["items"] = items;
  return j;
}

// Takes its strings from itemJson, so both output forms show the same converted text. An item with
// key K, title T, inPart1 set and a count of 3 becomes "  K | T | general | uses 3".
std::string summaryText(const char* name, const zeq::SRSummary& summary) {
  std::string out = std::string(name) + ": generalCount " + std::to_string(summary.generalCount) + ", otherUses " +
                    std::to_string(summary.otherUses) + "\n";
  for (const auto& item : summary.items) {
    const nlohmann::ordered_json j = itemJson(*item);
    out += "  " + j["key"].get<std::string>();
    if (j.contains("title")) out += " | " + j["title"].get<std::string>();
    out += std::string(" | ") + (item->inPart1 != 0 ? "general" : "-") + " | uses " + std::to_string(item->count);
    if (j.contains("editions")) {
      out += " | separator " + std::to_string(j["separatorKind"].get<int>()) + " | organisation " +
             std::to_string(j["organisationIndex"].get<int>()) + " | editions";
      for (const auto& e : j["editions"]) out += " [" + e.get<std::string>() + "]";
    }
    out += "\n";
  }
  return out;
}

int stats(const std::string& path, bool json) {
  zeq::SGMLParser parser;
  if (const int rc = openMaster(parser, path, "stats"); rc != 0) return rc;
  zeq::ParseSelection selection;
  // No sink: no section is laid out, the statistics and summaries are kept.
  if (const int rc = parser.ParseAndWriteText(0, 0, nullptr, selection); rc != 0)
    return parseFailure(rc, path, "stats");
  using zeq::codepage::cp437ToUtf8;
  const zeq::SectionStatistics& st = parser.statistics();
  std::string out;
  if (json) {
    nlohmann::ordered_json j;
    j["number"] = cp437ToUtf8(parser.header().number);
    // Nested by block, row and counter, so a value is found as
    // statistics.part1.tables.standardRefs.
    nlohmann::ordered_json blocks;
    for (std::size_t b = 0; b < st.blocks.size(); ++b) {
      nlohmann::ordered_json rows;
      for (std::size_t r = 0; r < st.blocks[b].size(); ++r) {
        nlohmann::ordered_json counters;
        for (std::size_t c = 0; c < st.blocks[b][r].size(); ++c) counters[kCounterNames[c]] = st.blocks[b][r][c];
        rows[kRowNames[r]] = counters;
      }
      blocks[kBlockNames[b]] = rows;
    }
    j["statistics"] = blocks;
    j["standardRefTotal"] = st.standardRefTotal;
    j["sectionRefTotal"] = st.sectionRefTotal;
    j["standards"] = summaryJson(parser.standardsSummary());
    j["englishReferences"] = summaryJson(parser.englishReferences());
    j["frenchReferences"] = summaryJson(parser.frenchReferences());
    out = j.dump(2) + "\n";
  } else {
    out = "number: " + cp437ToUtf8(parser.header().number) + "\n";
    for (std::size_t b = 0; b < st.blocks.size(); ++b) {
      out += std::string(kBlockNames[b]) + ":\n";
      for (std::size_t r = 0; r < st.blocks[b].size(); ++r) {
        // Wide enough: two spaces, a name padded to 14, five numbers of at most 11 characters with
        // a space before each, and the line end come to 77 characters. A longer name in kRowNames
        // would push its columns out of line.
        char line[160];
        const auto& row = st.blocks[b][r];
        std::snprintf(line, sizeof line, "  %-14s %6d %6d %6d %6d %6d\n", kRowNames[r], row[0], row[1], row[2], row[3],
                      row[4]);
        out += line;
      }
    }
    out += "standardRefTotal: " + std::to_string(st.standardRefTotal) + "\n";
    out += "sectionRefTotal: " + std::to_string(st.sectionRefTotal) + "\n";
    out += summaryText("standards", parser.standardsSummary());
    out += summaryText("englishReferences", parser.englishReferences());
    out += summaryText("frenchReferences", parser.frenchReferences());
  }
  return writeOut(out);
}

// The arguments of a command taking one FILE and --json: 0, or the usage error's status.
int fileAndJson(int argc, char** argv, const char*& file, bool& json) {
  // Steps over the subcommand name, so argc must be at least 1; runSgml has made sure of that.
  for (OptionReader r(argc - 1, argv + 1); r.next();) {
    if (r.current() == "--json") {
      json = true;
    } else if (r.isOption()) {
      return usageError(r.unknownOption());
    } else if (file) {
      return usageError("more than one FILE given");
    } else {
      // Only the pointer is kept. It is used as a C string, so the view must reach to the end of
      // its argv entry.
      file = r.current().data();
    }
  }
  return file ? 0 : usageError("no FILE given");
}

}  // namespace

int runSgml(int argc, char** argv) {
  // Looked for in every argument before anything else, so a help option wins even behind a wrong
  // subcommand or in the place of an option's value.
  for (int i = 0; i < argc; ++i) {
    if (isHelpOption(argv[i])) {
      std::fputs(kSgmlUsage, stdout);
      return 0;
    }
  }
  const std::string_view command = argc >= 1 ? argv[0] : "";
  if (command.empty()) return usageError("no sgml subcommand given");
  if (command == "tokens") {
    // argc counts the subcommand too, so 2 means exactly one FILE. No options are read here: an
    // argument such as --json is taken as the file's name.
    if (argc < 2) return usageError("no FILE given");
    if (argc > 2) return usageError("more than one FILE given");
    return tokens(argv[1]);
  }
  if (command == "header" || command == "stats") {
    bool json = false;
    const char* file = nullptr;
    if (const int rc = fileAndJson(argc, argv, file, json); rc != 0) return rc;
    return command == "header" ? header(file, json) : stats(file, json);
  }
  if (command == "parse") {
    // 0 is English and 1 is French, as the parser is given it.
    int language = 0;
    const char* file = nullptr;
    std::optional<std::string> lang;
    std::optional<std::string> outPath;
    for (OptionReader r(argc - 1, argv + 1); r.next();) {
      const std::string_view a = r.current();
      if (a == "--lang" || a == "--out") {
        // Given again, the last one counts.
        if (!r.takeValue(a == "--out" ? outPath : lang, OptionReader::Repeat::lastCounts))
          return usageError(std::string(a) + " needs a value");
        if (a == "--out") continue;
        // Checked as soon as it is read, so a wrong value is refused even when a good one follows:
        // --lang de --lang fr stops at de.
        if (*lang == "en") {
          language = 0;
        } else if (*lang == "fr") {
          language = 1;
        } else {
          return usageError("unknown language '" + *lang + "' (en or fr)");
        }
      } else if (r.isOption()) {
        return usageError(r.unknownOption());
      } else if (file) {
        return usageError("more than one FILE given");
      } else {
        file = a.data();
      }
    }
    if (!file) return usageError("no FILE given");
    // The path points into outPath, which lives until parse has returned.
    return parse(file, language, outPath ? outPath->c_str() : nullptr);
  }
  return usageError("unknown subcommand 'sgml " + std::string(command) + "'");
}

}  // namespace zeqtool
