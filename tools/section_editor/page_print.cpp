#include "tools/section_editor/page_print.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "text/line_pair_text.hpp"

namespace zeq::section_editor {

std::string renderPages(const SectionRows& rows, int first, int last) {
  const int pages = rows.pageCount();
  first = std::max(first, 1);
  if (last <= 0 || last == 999 || last > pages) last = pages;
  if (first > last) return {};
  std::string out;
  const std::size_t from = rows.firstPageRow() + static_cast<std::size_t>(first - 1) * kLinesPerPage;
  const std::size_t to = std::min(rows.size(), rows.firstPageRow() + static_cast<std::size_t>(last) * kLinesPerPage);
  for (std::size_t i = from; i < to; ++i) {
    if (i > from && (i - rows.firstPageRow()) % kLinesPerPage == 0) out += '\f';
    const Row& r = rows.rows()[i];
    const int column = r.level >= 1 && r.level <= kMaxLevel ? columnStop(kStandardFormat, r.level) : 0;
    if (column > 1) out.append(static_cast<std::size_t>(column - 1), ' ');
    for (char c : r.text) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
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
