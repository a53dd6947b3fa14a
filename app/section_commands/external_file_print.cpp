/*
 * Sends a file to lp, turning office documents into a PDF first. printExternalFile checks the
 * path, lets externalPrintRouteOf choose a route from the first bytes and the extension, and
 * either hands the file straight to runLp or converts a copy in a PrintFolder and hands over the
 * resulting PDF. Each failure puts its reason in the caller's message and returns false. The
 * PrintFolder must outlive the lp run, because its destructor deletes the PDF.
 */
#include "app/section_commands/external_file_print.hpp"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/files/file_url.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/printer/print_destinations.hpp"
#include "platform/shell/shell.hpp"

namespace zeq::ui {

namespace {

namespace fs = std::filesystem;

// Routing sees only this many leading bytes, so a NUL further into the file does not stop it from
// counting as text.
constexpr std::size_t kSniffed = 4096;

// A head shorter than the prefix is simply unequal: substr clamps the length and does not throw at
// position 0.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The result keeps its dot, and only ASCII letters are lowered, whatever the locale: "A.HTM" gives
// ".htm".
std::string lowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Plain text: no NUL byte and few control bytes other than line ends, tabs and form feeds.
bool looksLikeText(std::string_view head) {
  std::size_t odd = 0;
  for (const char c : head) {
    // Where char is signed, bytes from 0x80 up would be negative and count as control bytes, so
    // accented text could be refused.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) return false;
    if (b < 0x20 && b != '\n' && b != '\r' && b != '\t' && b != '\f') ++odd;
  }
  // At most one byte in twenty may be odd: of 4096 bytes 204 pass (4080) and 205 do not (4100). An
  // empty file passes.
  return odd * 20 <= head.size();
}

// A folder of the print's own inside the private folder, removed with everything in it.
class PrintFolder {
 public:
  PrintFolder() {
    std::string base;
    // On failure path_ stays empty, which is how the caller learns there is no folder and the
    // destructor that there is nothing to remove.
    if (files::privateTempFolder(base) != 0) return;
    std::string templ = base + "/zxqprint-XXXXXX";
    if (::mkdtemp(templ.data())) path_ = templ;
  }
  ~PrintFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  // A copy would delete the same folder a second time, possibly while the other still uses it.
  PrintFolder(const PrintFolder&) = delete;
  PrintFolder& operator=(const PrintFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool runLp(shell::Shell& shell, const ExternalPrintOptions& options, const std::string& file, std::string& message) {
  const shell::RunResult r = shell.run("lp", externalPrintArguments(options, file), true);
  // A start failure is tested before the exit status, which means something only once lp has run.
  if (r.error != 0) {
    message = r.error == ENOENT ? "The printing system (lp) is not installed." : std::strerror(r.error);
    return false;
  }
  if (r.exitStatus != 0) {
    message = "The printing system did not take the file (lp ended with status " + std::to_string(r.exitStatus) + ").";
    return false;
  }
  return true;
}

}  // namespace

ExternalPrintRoute externalPrintRouteOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ExternalPrintRoute::unknown;
  std::string head(kSniffed, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to what was read: the zero fill left after a short file would otherwise make looksLikeText
  // refuse it.
  head.resize(static_cast<std::size_t>(in.gcount()));

  if (startsWith(head, "%PDF-")) return ExternalPrintRoute::printer;
  static constexpr std::string_view kOfficeMagic[] = {
      "{\\rtf",                                 // RTF
      "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1",       // OLE compound: Word, Excel, PowerPoint, Works
      "PK\x03\x04",                             // OpenDocument, Office Open XML
      "\xFFWPC",                                // WordPerfect
      std::string_view("\x31\xBE\x00\x00", 4),  // Write
      std::string_view("\x32\xBE\x00\x00", 4),
  };
  // These come before the text test because RTF is itself plain characters and would be printed as
  // source.
  for (std::string_view magic : kOfficeMagic)
    if (startsWith(head, magic)) return ExternalPrintRoute::office;
  if (!looksLikeText(head)) return ExternalPrintRoute::unknown;
  // Markup is printed as its document shows, not as its source.
  const std::string ext = lowerExtension(path);
  if (ext == ".htm" || ext == ".html" || ext == ".xml" || ext == ".fodt") return ExternalPrintRoute::office;
  return ExternalPrintRoute::printer;
}

std::vector<std::string> externalPrintArguments(const ExternalPrintOptions& options, const std::string& file) {
  std::vector<std::string> args;
  // A destination that fails the name check is left out, so lp picks its own default; "laser", if
  // accepted, gives -d laser -- file.
  if (printer::isPlainDestinationName(options.destination)) args.insert(args.end(), {"-d", options.destination});
  args.insert(args.end(), {"--", file});
  return args;
}

bool printExternalFile(shell::Shell& shell, const std::string& path, const ExternalPrintOptions& options,
                       std::string& message) {
  std::error_code ec;
  const std::string absolute = fs::absolute(path, ec).string();
  if (ec || !fs::is_regular_file(absolute, ec)) {
    message = "The file to print is not there: " + path;
    return false;
  }
  // Only the office route continues below the switch.
  switch (externalPrintRouteOf(absolute)) {
    case ExternalPrintRoute::printer: return runLp(shell, options, absolute, message);
    case ExternalPrintRoute::unknown:
      message = "The file is of a kind that can be printed neither as it is nor through LibreOffice: " +
                fs::path(absolute).filename().string();
      return false;
    case ExternalPrintRoute::office: break;
  }

  PrintFolder folder;
  if (folder.path().empty()) {
    message = "No private folder can be made for the print.";
    return false;
  }
  // LibreOffice names its output after the file: a copy of a known name keeps it apart
  // from anything else in the folder.
  const std::string source = folder.path() + "/section" + lowerExtension(absolute);
  fs::copy_file(absolute, source, ec);
  if (ec) {
    message = "The file cannot be copied for printing: " + ec.message();
    return false;
  }
  // The separate profile keeps this run from being passed to a LibreOffice already open on the
  // user's own profile.
  const shell::BoundedRunResult r =
      shell::runBounded(options.soffice,
                        {"--headless", "--norestore", "--nologo", "--nolockcheck",
                         "-env:UserInstallation=" + files::fileUrl(folder.path() + "/profile"), "--convert-to", "pdf",
                         "--outdir", folder.path() + "/out", source},
                        options.timeLimit);
  const std::string pdf = folder.path() + "/out/section.pdf";
  if (r.error != 0) {
    message = r.error == ENOENT ? "LibreOffice is not installed: there is no " + options.soffice
                                : "LibreOffice could not be started: " + std::string(std::strerror(r.error));
    return false;
  }
  // A zero exit status is not enough, since LibreOffice can end normally without writing a PDF.
  if (r.timedOut || r.exitStatus != 0 || !fs::is_regular_file(pdf, ec)) {
    message = r.timedOut ? "LibreOffice took too long to make the file a PDF, and was stopped."
                         : "LibreOffice could not make the file a PDF.";
    return false;
  }
  // lp has ended before folder goes out of scope and removes the PDF.
  return runLp(shell, options, pdf, message);
}

}  // namespace zeq::ui
