#include "tools/section_editor/page_print.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "text/line_pair_text.hpp"

namespace zeq::section_editor {

namespace {

// The hard blank of section text (byte 0xB0) as the rows show it.
constexpr std::string_view kHardBlank = "\u2591";

}  // namespace

std::string renderPages(const SectionRows& rows, int first, int last) {
  const int pages = rows.pageCount();
  first = std::max(first, 1);
  if (last <= 0 || last == 999 || last > pages) last = pages;
  if (first > last) return {};
  // The rows are laid out in their columns already: a table's directives take no line.
  const std::vector<std::size_t> printed = rows.printedRows();
  std::string out;
  const std::size_t from = static_cast<std::size_t>(first - 1) * kLinesPerPage;
  const std::size_t to = std::min(printed.size(), static_cast<std::size_t>(last) * kLinesPerPage);
  for (std::size_t n = from; n < to; ++n) {
    if (n > from && n % kLinesPerPage == 0) out += '\f';
    const Row& r = rows.rows()[printed[n]];
    const int column = r.level >= 1 && r.level <= kMaxLevel ? columnStop(kStandardFormat, r.level) : 0;
    if (column > 1) out.append(static_cast<std::size_t>(column - 1), ' ');
    const std::string_view text = r.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // A hard blank prints as the blank it stands for.
      if (text.compare(i, kHardBlank.size(), kHardBlank) == 0) {
        out += ' ';
        i += kHardBlank.size() - 1;
        continue;
      }
      out += static_cast<unsigned char>(text[i]) < 0x20 ? ' ' : text[i];
    }
    out += '\n';
  }
  return out;
}

bool printText(shell::Shell& shell, const std::string& program, std::string_view text, std::string& error) {
  std::string path;
  std::unique_ptr<files::File> file;
  if (files::createPrivateTempFile("zxqprint", ".txt", path, file) != 0) {
    error = "no file can be made for the pages to print";
    return false;
  }
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const int written = file->write(0, bytes);
  file->close();
  bool ok = false;
  if (written != 0) {
    error = path + ": the pages to print cannot be written";
  } else {
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).string();
    const shell::RunResult r = shell.run(program, {"--", ec ? path : absolute}, true);
    if (r.error != 0) {
      error = program + " cannot be started: " + std::strerror(r.error);
    } else if (r.exitStatus != 0) {
      error = program + " ended with status " + std::to_string(r.exitStatus);
    } else {
      ok = true;
    }
  }
  files::removePrivateTempFile(path);
  return ok;
}

}  // namespace zeq::section_editor
