// zeqtool sgml tokens FILE.sgm: the tokenizer's token stream over a master, one token a
// line, with the character data read before each token.

#include "tools/zeqtool_sgml.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "model/sgml_piece_reader.hpp"
#include "model/sgml_tokenizer.hpp"

namespace zeqtool {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kSgmlUsage =
    "usage: zeqtool sgml tokens FILE.sgm\n"
    "\n"
    "  tokens  every token of the master: kind (start, end, comment), the name as written,\n"
    "          the attributes and text=\"...\" with the character data before it; a last\n"
    "          line eof text=\"...\" with any text left at the end. Bytes outside\n"
    "          0x20-0x7E, '\\' and '\"' are shown as \\xNN.\n";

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
  if (command != "tokens") return usageError(("unknown subcommand 'sgml " + std::string(command) + "'").c_str());
  if (argc < 2) return usageError("no FILE given");
  if (argc > 2) return usageError("more than one FILE given");
  return tokens(argv[1]);
}

}  // namespace zeqtool
