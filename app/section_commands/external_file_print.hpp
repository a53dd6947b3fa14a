#pragma once
// Printing an external-file section: the file the program exported into the private folder
// goes to the printing system as the printing system can take it. A PDF or a plain text
// file goes to lp as it is; a document LibreOffice reads (Word, RTF, WordPerfect, Write,
// OpenDocument, Office Open XML, HTML) is made a PDF first by LibreOffice headless, with a
// profile of its own in a private folder of the print, and that PDF goes to lp. Nothing
// goes through a shell: every program gets an argument vector, the file's absolute path
// after "--" for lp.

#include <chrono>
#include <string>
#include <vector>

namespace zeq::shell {
class Shell;
}

namespace zeq::ui {

enum class ExternalPrintRoute {
  printer,  // lp as it is: PDF, plain text
  office,   // LibreOffice to PDF, then lp
  unknown,  // a kind of file neither takes: not printed
};

// By the file's first bytes (PDF, RTF, OLE compound documents, ZIP containers,
// WordPerfect, Write) and, for the markup a text file can be, by its extension.
ExternalPrintRoute externalPrintRouteOf(const std::string& path);

struct ExternalPrintOptions {
  // LibreOffice where the Debian package puts it; never looked up on PATH.
  std::string soffice = "/usr/lib/libreoffice/program/soffice";
  // The first start of a fresh profile on a loaded machine can take minutes; the limit
  // only ends a conversion that is stuck.
  std::chrono::milliseconds timeLimit{std::chrono::minutes(10)};
  std::string destination;  // lp's "-d"; empty: the printing system's default
};

// The arguments lp gets for `pdfOrText`.
std::vector<std::string> externalPrintArguments(const ExternalPrintOptions& options, const std::string& file);

// Prints `path` through `shell` (lp) and, for office documents, LibreOffice: true, or false
// with `message` saying why (in the words the shell's print action used: the system's
// reason, or what failed).
bool printExternalFile(shell::Shell& shell, const std::string& path, const ExternalPrintOptions& options,
                       std::string& message);

}  // namespace zeq::ui
