#pragma once
// What the page header writer tells a word-processor document, as steps a real office
// program can replay: LibreOfficeKit's UNO commands for the embedded view, or a flat
// OpenDocument text file (.fodt) for a LibreOffice Writer window of its own.

#include <string>
#include <string_view>
#include <vector>

namespace zeq::ui {

enum class OfficeStepKind {
  seekHeader,  // into the current page's header (made when there is none)
  seekMain,    // back to the main text
  align,       // value: 0 left, 1 centre
  bold,        // value: 0 or 1
  size,        // points
  text,        // text; '\n' ends a paragraph
};

struct OfficeStep {
  OfficeStepKind kind = OfficeStepKind::text;
  int value = 0;
  float points = 0;
  std::string text;  // UTF-8
  bool operator==(const OfficeStep&) const = default;
};

struct UnoCommand {
  std::string command;    // ".uno:InsertText"
  std::string arguments;  // LibreOfficeKit's JSON form; empty: none
  bool operator==(const UnoCommand&) const = default;
};

// The page style a new LibreOffice Writer document uses (its English name, which is the
// name LibreOfficeKit's commands take whatever the program's language).
inline constexpr const char* kOfficePageStyle = "Default Page Style";

// `text` as a JSON string, quotes included.
std::string jsonString(std::string_view text);

// The UNO commands that replay `steps` in a new, empty Writer document.
std::vector<UnoCommand> unoCommandsOf(const std::vector<OfficeStep>& steps);

// A US Letter flat OpenDocument text whose page header holds what `steps` write there
// (steps outside the header are left out) and whose main text is one empty paragraph.
// No steps: a document with no header.
std::string flatOpenDocumentText(const std::vector<OfficeStep>& steps);

// The paragraphs `steps` write into the header, in order (for a reader of the document).
struct OfficeParagraph {
  int align = 0;
  bool bold = false;
  float points = 0;  // 0: the style's
  std::string text;
  bool operator==(const OfficeParagraph&) const = default;
};
std::vector<OfficeParagraph> headerParagraphsOf(const std::vector<OfficeStep>& steps);

}  // namespace zeq::ui
