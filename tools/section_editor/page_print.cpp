/*
 * Turns a range of laid-out pages into a temporary PDF, runs the print program on it and then
 * removes it. printPages settles the range, has the PDF written, hands the list from
 * printArguments to the shell, and reports a failed start or a nonzero exit status in `error`.
 */
#include "tools/section_editor/page_print.hpp"

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/printer/print_destinations.hpp"
#include "tools/section_editor/page_painter.hpp"

namespace zeq::section_editor {

namespace {

bool isLp(const std::string& program) { return std::filesystem::path(program).filename() == "lp"; }

}  // namespace

std::vector<std::string> printArguments(const PrintJob& job, const std::string& file) {
  std::vector<std::string> args;
  if (isLp(job.program)) {
    if (printer::isPlainDestinationName(job.destination)) args.insert(args.end(), {"-d", job.destination});
    if (!job.title.empty()) args.insert(args.end(), {"-t", job.title});
    if (!job.media.empty()) args.insert(args.end(), {"-o", "media=" + job.media});
  }
  // After "--" a file name that begins with a dash is still read as a file.
  args.insert(args.end(), {"--", file});
  return args;
}

bool printPages(shell::Shell& shell, const PrintJob& job, const std::vector<LaidOutPage>& pages,
                const PageFormat& format, int first, int last, std::string& error) {
  if (!printedRange(static_cast<int>(pages.size()), first, last)) return true;
  std::string path;
  std::unique_ptr<files::File> file;
  if (files::createPrivateTempFile("zxqprint", ".pdf", path, file) != 0) {
    error = "no file can be made for the pages to print";
    return false;
  }
  // Only the path is needed from here on: the PDF surface opens the file by name itself.
  file->close();
  std::error_code ec;
  // When no absolute path can be had, the path as created serves for writing and printing alike.
  const std::string absolute = std::filesystem::absolute(path, ec).string();
  bool ok = false;
  if (writePagesPdf(pages, format, first, last, job.title, ec ? path : absolute, error)) {
    const shell::RunResult r = shell.run(job.program, printArguments(job, ec ? path : absolute), true);
    if (r.error != 0)
      error = job.program + " cannot be started: " + std::strerror(r.error);
    else if (r.exitStatus != 0)
      error = job.program + " ended with status " + std::to_string(r.exitStatus);
    else
      ok = true;
  }
  files::removePrivateTempFile(path);
  return ok;
}

}  // namespace zeq::section_editor
