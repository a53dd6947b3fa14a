/*
 * Turns one list of header steps into two forms: commands that replay them in a live Writer
 * document, and a complete flat OpenDocument text. The command form translates step by step and
 * tracks only whether the cursor is in the header. The document form first folds the steps into
 * paragraphs, one format to each, then writes a style for every paragraph. No state is kept
 * between calls.
 */
#include "app/editing/office_header.hpp"

#include <cstdio>

namespace zeq::ui {

namespace {

// Bytes of 0x80 and up must survive for UTF-8 to stay whole; without the unsigned cast a signed
// char would make them negative, below 0x20, and drop them.
std::string xmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters have no place in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
    }
  }
  return out;
}

// "%g" drops trailing zeros: 12.0 becomes "12" and 10.5 stays "10.5".
std::string pointsText(float points) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(points));
  return buffer;
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Steps outside the header are translated too, unlike in headerParagraphsOf, and act on the main
// text.
std::vector<UnoCommand> unoCommandsOf(const std::vector<OfficeStep>& steps) {
  std::vector<UnoCommand> out;
  bool inHeader = false;
  for (const OfficeStep& step : steps) {
    switch (step.kind) {
      case OfficeStepKind::seekHeader:
        // A repeated seek adds no command, as the cursor is there already.
        if (inHeader) break;
        out.push_back({".uno:InsertPageHeader",
                       "{\"PageStyle\":{\"type\":\"string\",\"value\":" + jsonString(kOfficePageStyle) +
                           "},\"On\":{\"type\":\"boolean\",\"value\":true}}"});
        // A header made new takes the cursor; one command goes back to the main text.
        inHeader = true;
        break;
      case OfficeStepKind::seekMain:
        // From the main text the jump would lead into the header, so it is sent only to leave it.
        if (!inHeader) break;
        out.push_back({".uno:JumpToHeader", {}});
        inHeader = false;
        break;
      case OfficeStepKind::align: out.push_back({step.value == 1 ? ".uno:CenterPara" : ".uno:LeftPara", {}}); break;
      case OfficeStepKind::bold:
        out.push_back({".uno:Bold", std::string("{\"Bold\":{\"type\":\"boolean\",\"value\":") +
                                        (step.value ? "true" : "false") + "}}"});
        break;
      case OfficeStepKind::size:
        out.push_back({".uno:FontHeight", "{\"FontHeight.Height\":{\"type\":\"float\",\"value\":" +
                                              jsonString(pointsText(step.points)) + "}}"});
        break;
      case OfficeStepKind::text: {
        std::size_t start = 0;
        // Text and paragraph breaks are separate commands, and empty pieces send no text: "A\n\nB"
        // gives InsertText A, InsertPara twice, InsertText B. An empty string gives no command at
        // all.
        while (start <= step.text.size()) {
          const std::size_t end = step.text.find('\n', start);
          const std::string_view piece =
              std::string_view(step.text).substr(start, end == std::string::npos ? std::string::npos : end - start);
          if (!piece.empty())
            out.push_back({".uno:InsertText", "{\"Text\":{\"type\":\"string\",\"value\":" + jsonString(piece) + "}}"});
          if (end == std::string::npos) break;
          out.push_back({".uno:InsertPara", {}});
          start = end + 1;
        }
        break;
      }
    }
  }
  return out;
}

// A paragraph has one format, the one in force when it is pushed, so a bold step in mid-line
// applies to the whole line. Align 1 followed by the text "A\nB" gives two centred paragraphs, A
// and B.
std::vector<OfficeParagraph> headerParagraphsOf(const std::vector<OfficeStep>& steps) {
  std::vector<OfficeParagraph> out;
  bool inHeader = false;
  OfficeParagraph current;
  bool open = false;  // `current` holds something of the header
  for (const OfficeStep& step : steps) {
    if (step.kind == OfficeStepKind::seekHeader) {
      inHeader = true;
      continue;
    }
    if (step.kind == OfficeStepKind::seekMain) {
      // A visit to the header with no steps in it adds no paragraph. Leaving also clears the
      // format, so a later visit starts from the defaults.
      if (inHeader && open) out.push_back(current);
      inHeader = false;
      open = false;
      current = {};
      continue;
    }
    if (!inHeader) continue;
    // A format step alone is enough to open a paragraph, which is then pushed with empty text.
    open = true;
    switch (step.kind) {
      case OfficeStepKind::align: current.align = step.value; break;
      case OfficeStepKind::bold: current.bold = step.value != 0; break;
      case OfficeStepKind::size: current.points = step.points; break;
      case OfficeStepKind::text:
        for (const char c : step.text) {
          if (c != '\n') {
            current.text += c;
            continue;
          }
          out.push_back(current);
          // A new paragraph keeps the format the typing goes on with.
          current.text.clear();
        }
        break;
      default: break;
    }
  }
  // The steps may end inside the header; the last paragraph has no newline to push it.
  if (inHeader && open) out.push_back(current);
  return out;
}

// Paragraph i refers to its style by the name H1, H2 and so on, so both strings must be built in
// the same pass. The paragraph texts hold no newline by now, since headerParagraphsOf has split
// them there.
std::string flatOpenDocumentText(const std::vector<OfficeStep>& steps) {
  const std::vector<OfficeParagraph> header = headerParagraphsOf(steps);
  std::string styles;
  std::string paragraphs;
  for (std::size_t i = 0; i < header.size(); ++i) {
    const OfficeParagraph& p = header[i];
    const std::string name = "H" + std::to_string(i + 1);
    styles +=
        "<style:style style:name=\"" + name +
        "\" style:family=\"paragraph\" style:parent-style-name=\"Header\">" "<style:paragraph-properties fo:text-align=\"" +
        std::string(p.align == 1 ? "center" : "start") + "\"/>";
    // With neither bold nor a size the element is left out, and the character format comes from
    // the parent style.
    if (p.bold || p.points > 0) {
      styles += "<style:text-properties";
      if (p.bold) styles += " fo:font-weight=\"bold\"";
      if (p.points > 0) styles += " fo:font-size=\"" + pointsText(p.points) + "pt\"";
      styles += "/>";
    }
    styles += "</style:style>";
    paragraphs += "<text:p text:style-name=\"" + name + "\">" + xmlText(p.text) + "</text:p>";
  }
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
      "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
      "<office:automatic-styles>" +
      styles +
      "<style:page-layout style:name=\"Letter\"><style:page-layout-properties fo:page-width=\"8.5in\" "
      "fo:page-height=\"11in\" style:print-orientation=\"portrait\" fo:margin-top=\"0.5in\" "
      "fo:margin-bottom=\"0.75in\" fo:margin-left=\"1in\" fo:margin-right=\"1in\"/>"
      "<style:header-style><style:header-footer-properties fo:min-height=\"0in\" fo:margin-bottom=\"0.2in\"/>"
      "</style:header-style></style:page-layout>"
      "</office:automatic-styles>\n"
      "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"Letter\">";
  if (!header.empty()) out += "<style:header>" + paragraphs + "</style:header>";
  out += "</style:master-page></office:master-styles>\n"
         "<office:body><office:text><text:p/></office:text></office:body>\n"
         "</office:document>\n";
  return out;
}

}  // namespace zeq::ui
