// zeqtool sgml tokens FILE.sgm: the tokenizer's token stream over a master, one token a
// line, with the character data read before each token.
// zeqtool sgml header FILE.sgm [--json]: the section header the header-only parse reads.

#include "tools/zeqtool_sgml.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/sgml_parser.hpp"
#include "model/sgml_piece_reader.hpp"
#include "model/sgml_tokenizer.hpp"
#include "platform/codepage/codepage.hpp"

namespace zeqtool {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kSgmlUsage =
    "usage: zeqtool sgml tokens FILE.sgm\n"
    "       zeqtool sgml header FILE.sgm [--json]\n"
    "\n"
    "  tokens  every token of the master: kind (start, end, comment), the name as written,\n"
    "          the attributes and text=\"...\" with the character data before it; a last\n"
    "          line eof text=\"...\" with any text left at the end. Bytes outside\n"
    "          0x20-0x7E, '\\' and '\"' are shown as \\xNN.\n"
    "  header  the header of the first section element as the header utilities read it:\n"
    "          number, id, English and French title and the quarter-end date of its\n"
    "          approval, one 'name: value' line each or one JSON object with --json;\n"
    "          empty fields when the file has no section element at its top level.\n";

int usageError(const char* why) {
  std::fprintf(stderr, "zeqtool: %s\n%s", why, kSgmlUsage);
  return kExitUsage;
}

// Code page 437 bytes as printable ASCII.
std::string escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c <= 0x7E && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%2.2X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out;
}

const char* kindName(zeq::TokenKind kind) {
  switch (kind) {
    case zeq::TokenKind::StartTag: return "start";
    case zeq::TokenKind::EndTag: return "end";
    default: return "comment";
  }
}

int tokens(const std::string& path) {
  std::unique_ptr<zeq::files::File> file;
  if (int rc = zeq::openSgmlSourceFile(path, file); rc != 0) {
    std::fprintf(stderr, "sgml tokens: cannot open %s, rc=%d\n", path.c_str(), rc);
    return kExitFailure;
  }
  zeq::TagServr tokenizer;
  tokenizer.setInputPath(path);
  if (tokenizer.openFileInput(false, std::move(file)) != 1) {
    std::fprintf(stderr, "sgml tokens: openFileInput failed for %s, rc=%d\n", path.c_str(),
                 zeq::files::kOpenFailed);
    return kExitFailure;
  }
  std::string out;
  zeq::TokenKind kind{};
  std::string name;
  while (tokenizer.getTag(kind, name) == 1) {
    out += kindName(kind);
    if (!name.empty()) out += " " + escaped(name);
    for (const zeq::AttributeSlot& a : tokenizer.attributes())
      out += " " + escaped(a.name) + "=\"" + escaped(a.value) + "\"";
    out += " text=\"" + escaped(tokenizer.pendingText()) + "\"\n";
    tokenizer.clearPendingText();
    if (out.size() > 65536) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  out += "eof text=\"" + escaped(tokenizer.pendingText()) + "\"\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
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
  parser.OpenFile(path);
  if (const int rc = parser.ParseFileHeader(0); rc != 0) {
    std::fprintf(stderr, "sgml header: cannot open %s, rc=%d\n", path.c_str(), rc);
    return kExitFailure;
  }
  const zeq::SGMLSectionHeader& h = parser.header();
  using zeq::codepage::cp437ToUtf8;
  std::string out;
  if (json) {
    const nlohmann::ordered_json object = {{"number", cp437ToUtf8(h.number)},
                                           {"id", cp437ToUtf8(h.id)},
                                           {"englishTitle", cp437ToUtf8(h.englishTitle)},
                                           {"frenchTitle", cp437ToUtf8(h.frenchTitle)},
                                           {"date", cp437ToUtf8(h.date)}};
    out = object.dump(2) + "\n";
  } else {
    out = "number: " + cp437ToUtf8(h.number) + "\n" + "id: " + cp437ToUtf8(h.id) + "\n" +
          "englishTitle: " + cp437ToUtf8(h.englishTitle) + "\n" + "frenchTitle: " + cp437ToUtf8(h.frenchTitle) +
          "\n" + "date: " + cp437ToUtf8(h.date) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "sgml header: writing to stdout failed\n");
    return kExitFailure;
  }
  return 0;
}

}  // namespace

int runSgml(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kSgmlUsage, stdout);
      return 0;
    }
  }
  const std::string_view command = argc >= 1 ? argv[0] : "";
  if (command.empty()) return usageError("no sgml subcommand given");
  if (command == "tokens") {
    if (argc < 2) return usageError("no FILE given");
    if (argc > 2) return usageError("more than one FILE given");
    return tokens(argv[1]);
  }
  if (command == "header") {
    bool json = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
      const std::string_view a = argv[i];
      if (a == "--json") {
        json = true;
      } else if (a.starts_with("--")) {
        return usageError(("unknown option '" + std::string(a) + "'").c_str());
      } else if (file) {
        return usageError("more than one FILE given");
      } else {
        file = argv[i];
      }
    }
    if (!file) return usageError("no FILE given");
    return header(file, json);
  }
  return usageError(("unknown subcommand 'sgml " + std::string(command) + "'").c_str());
}

}  // namespace zeqtool
