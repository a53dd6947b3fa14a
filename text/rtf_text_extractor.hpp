#pragma once
// The plain text of an imported document, as the paragraph parser reads it: RTF (or a
// converter's RTF) reduced to its visible ANSI characters with CR LF after each
// paragraph. Standard library only; every input is outside input, so the reader is
// bounded everywhere and an RTF stream that ends early gives what was read.
//
// What the RTF gives:
//   \par, \sect, \row      CR LF (a table row ends its paragraph)
//   \cell                  TAB: the cells of a row stay one paragraph, so a number cell and
//                          its text cell ("1.1" TAB "TITLE") read as one numbered line
//   \line                  one blank: a soft break inside a paragraph, as a wrapped title
//   \tab TAB, \~ 0xA0, \_ '-', \- nothing, \\ \{ \} their character
//   \lquote \rquote \ldblquote \rdblquote \bullet \endash \emdash their cp1252 byte
//   \'hh                   the byte (nothing when two hex digits do not follow)
//   \uN                    its cp1252 byte, else its fallback (the \ucN characters after it)
//   \listtext, \pntext     kept: the list number is the text that the import classifies
//   \ls, \ilvl             a paragraph of a Word list without such a text gets the
//                          number its list shows (from \listtable and
//                          \listoverridetable), then a tab or a blank as the level says
//   field instructions, \* destinations, font, colour and style tables, info, headers,
//   footers, pictures and the other non-text tables: skipped; field results kept.
// Control bytes other than TAB, from the stream or from \'hh and \uN, never reach the
// text: its only line ends are the paragraph marks, and NUL would stop a reader's line.

#include <filesystem>
#include <string>
#include <string_view>

namespace zeq {

struct ImportText {
  std::string text;   // ANSI bytes, CR LF after each paragraph
  int byteCount = 0;  // text.size()
  int lineCount = 0;  // paragraphs: CR LF ends, plus one for text after the last
};

// Document type ids (the converter type table) whose bytes are not RTF: 5 ANSI text and
// 6 OEM text (turned into ANSI as it is read). Their line ends (CR LF, CR, LF) become
// CR LF. Every other type is read as RTF.
inline constexpr int kImportTextType = 5;
inline constexpr int kImportOemTextType = 6;

// Groups nested deeper than this are skipped whole (their braces still counted).
inline constexpr int kMaxRtfGroupDepth = 256;

ImportText extractImportText(std::string_view bytes, int type);

// The file read whole, then as above. 0, or -53 (the file helpers' read error) when the
// file cannot be read; `out` is then empty.
int extractImportTextFromFile(const std::filesystem::path& path, int type, ImportText& out);

}  // namespace zeq
