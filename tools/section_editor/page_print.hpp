#pragma once
// Printing a section from the stand-in editor: its laid-out pages written as a PDF into a
// private file, handed to the print program ("lp" unless told otherwise) with an argument
// vector and waited for, then removed. lp copies the file to the spooler before it ends.

#include <string>
#include <vector>

#include "platform/shell/shell.hpp"
#include "tools/section_editor/page_layout.hpp"

namespace zeq::section_editor {

inline constexpr const char* kDefaultPrintProgram = "lp";

// The printing texts of the editor's bundles (600-699).
inline constexpr int kPrintFailedText = 600;  // %1: why
inline constexpr int kPreviewMenuText = 601;
inline constexpr int kPreviewMenuHelpText = 602;
inline constexpr int kPreviewTitleText = 603;  // %1: the section
inline constexpr int kPreviewPageText = 604;   // %1: the page, %2: how many
inline constexpr int kPreviewPreviousText = 605;
inline constexpr int kPreviewNextText = 606;
inline constexpr int kPreviewPrintText = 607;
inline constexpr int kPreviewCloseText = 608;
inline constexpr int kPrintedText = 609;  // %1: how many pages

struct PrintJob {
  std::string program = kDefaultPrintProgram;
  // The printer the program's Print Setup made the user's default: given to lp as "-d";
  // empty leaves the choice to lp. A name that could read as an option is never passed.
  std::string destination;
  std::string title;  // UTF-8: the job's title (lp "-t") and the PDF's
  // The paper the pages are laid out on, as lp names it ("-o media="): printed on that
  // paper, not fitted onto the printer's default one and cut at its edges.
  std::string media = "Letter";
};

// The arguments the print program gets for `file`: lp "-d DESTINATION", "-t TITLE" and
// "-o media=MEDIA" when they are set, then "--" and the file; any other program (a test's recorder) "--" and the
// file only.
std::vector<std::string> printArguments(const PrintJob& job, const std::string& file);

// Prints pages `first` to `last` (as printedRange takes them) of `pages`: true, or false
// with `error`. A range that holds no page prints nothing and is no failure.
bool printPages(shell::Shell& shell, const PrintJob& job, const std::vector<LaidOutPage>& pages,
                const PageFormat& format, int first, int last, std::string& error);

}  // namespace zeq::section_editor
