/*
 * Turns laid-out lines and export events into bytes for a file, a text buffer, a dump writer or
 * the trace. PrintCallback's call operator cuts one line out of the cells and hands it to the
 * print of the concrete sink; the file and buffer sinks pass it on to SinkOutput::writeLinePair,
 * while the line and event sinks write their text through a SinkOutput directly. SinkOutput owns
 * the open file and carries state between calls: a held brace, whether a line is started and
 * whether the Word dump failed. A Word dump is opened, written and then closed, and closing it is
 * what shows it.
 */
#include "model/print_sinks.hpp"

#include <algorithm>
#include <cstring>

#include "model/tag_names.hpp"
#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/shell/shell.hpp"
#include "platform/trace/trace.hpp"

namespace zeq {

// Indexed by line kind, so the order has to follow the kind numbers (2 is PART, 5 is SPEC NOTE).
// Each label is padded to 10 characters, which keeps the bracketed prefix of WordApiLineSink::line
// at 12 columns.
const std::array<std::string_view, kLineKindCount> kLineKindLabels = {
    "          ", "NEWLINE   ", "PART      ", "PARA      ", "SUBPARA   ", "SPEC NOTE ", "SECTN TOPL",
    "HDR PRJNAM", "HDR TITLE ", "HDR NUMBER", "HDR DATE  ", "HDR PAGENO", "TABLE     ", "TBL ENTRY ",
};

const std::array<std::string_view, 3> kLanguageSuffixes = {"ENG", "FRN", "XXX"};

// A kind outside the table gets the blank label of kind 0, so the result is 10 characters wide for
// every input.
std::string_view lineKindLabel(int kind) {
  if (kind < 0 || kind >= kLineKindCount) return kLineKindLabels[0];
  return kLineKindLabels[static_cast<std::size_t>(kind)];
}

std::string_view languageSuffix(int language) {
  if (language == 0 || language == 1) return kLanguageSuffixes[static_cast<std::size_t>(language)];
  return kLanguageSuffixes[2];
}

namespace {

constexpr char kWordDumpName[] = "APIWord.txt";
constexpr int kShellOk = 32;  // execute() answers above this when the viewer started

// The cells up to the first zero character: laid-out text is zero-terminated.
std::span<const TextAtr> untilZero(std::span<const TextAtr> cells) {
  auto end = std::find_if(cells.begin(), cells.end(), [](const TextAtr& c) { return c.character == 0; });
  return cells.first(static_cast<std::size_t>(end - cells.begin()));
}

std::string charactersOf(std::span<const TextAtr> cells) {
  std::string out(cells.size(), ' ');
  for (std::size_t i = 0; i < cells.size(); ++i) out[i] = static_cast<char>(cells[i].character);
  return out;
}

// The indent level of a line from its leading blanks, and how many characters the level
// stands for: from 21 blanks on, (n - 16) / 5 up to 9, with 16 + 5 * level dropped.
struct Level {
  // The defaults stand for a line with fewer than 21 leading blanks: level 0 with nothing dropped,
  // so its blanks are written out as they are.
  int level = 0;
  std::size_t dropped = 0;
};
Level levelOf(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A line of blanks alone counts its whole length as indent.
  const std::size_t blanks = first == std::string_view::npos ? text.size() : first;
  if (blanks < 21) return {};
  // With 23 blanks, (23 - 16) / 5 gives level 1 and 21 characters are dropped, so 2 blanks stay in
  // the text. With 80 blanks the level is capped at 9 and 61 are dropped, leaving 19.
  const int level = std::min(static_cast<int>((blanks - 16) / 5), 9);
  return {level, 16 + 5 * static_cast<std::size_t>(level)};
}

// The model's trace lines share one component, as the tokenizer's and the layout's do.
constexpr std::string_view kModelComponent = "model";

void traceCells(std::span<const TextAtr> line) {
  if (line.empty()) {
    trace::line(kModelComponent, "");
    return;
  }
  // Pads at the end are removed before the loop below turns the remaining ones into blanks; the
  // other way round they would stay as trailing blanks.
  std::string text = charactersOf(untilZero(line));
  while (!text.empty() && static_cast<std::uint8_t>(text.back()) == text_char::kPilcrowPad) text.pop_back();
  for (char& c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == text_char::kPilcrowPad || b == text_char::kDotBlank)
      c = ' ';
    else if (c == '_')
      c = '-';
  }
  trace::line(kModelComponent, "   " + text);
}

// Ids whose start tag continues the current output line; ExportEventWriter breaks the line before
// the start tag of every other id.
bool isInline(int id) { return (id >= 49 && id <= 52) || (id >= 57 && id <= 62); }

// ASCII letters only and independent of the locale, so accented bytes pass through unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The element name of the event output; empty for an id outside the table.
std::string eventName(int id) {
  // These names can't come from the lower-cased table cell: they either keep capitals or, like
  // "execution" with its 9 letters, are longer than the 8-character cell.
  switch (id) {
    case tag_id::kAprvldt: return "APRVLDT";
    case tag_id::kExecutio: return "execution";
    case tag_id::kSubPara: return "SubPara";
    case tag_id::kSpecNote: return "SpecNote";
    case tag_id::kSnsuppor: return "snsupport";
    default: break;
  }
  std::string name(tagNameCell(id));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (char& c : name) c = lower(c);
  return name;
}

// Whether the name's first 8 characters, upper-cased, are in the empty-element list.
bool isEmptyElement(std::string_view name) {
  // Blank padding makes a short name comparable with a fixed-width list cell, and a longer one is
  // cut: "snsupport" is looked up as "SNSUPPOR".
  std::string cell(kTagNameWidth, ' ');
  for (std::size_t i = 0; i < std::min(name.size(), kTagNameWidth); ++i) cell[i] = upper(name[i]);
  for (std::size_t at = 0; at + kTagNameWidth <= kEmptyElementList.size(); at += kTagNameWidth) {
    bool same = true;
    for (std::size_t i = 0; i < kTagNameWidth && same; ++i) same = upper(kEmptyElementList[at + i]) == cell[i];
    if (same) return true;
  }
  return false;
}

// Pads with a blank, not a zero: 7 gives " 7". Three digits are not cut, so a value from 100 on
// widens the field.
std::string twoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d", value);
  return text;
}

}  // namespace

SinkOutput::~SinkOutput() {
  // A write error found here is lost; closeOutputFile has to be called first by whoever needs the
  // result.
  if (file_) std::fclose(file_);
}

int SinkOutput::openOutputFile(const std::string& path) {
  (void)closeOutputFile();
  std::FILE* f = nullptr;
  // The previous file is closed by now, so a failed open leaves no file at all and later writes go
  // to the buffer if there is one.
  if (const int rc = files::openWriteStream(path, f); rc != 0) return rc;
  file_ = f;
  return 0;
}

void SinkOutput::takeOutputFile(std::FILE* file) {
  // A null stream leaves the current file open and in use. Any other becomes owned here and is
  // closed by closeOutputFile or the destructor.
  if (file == nullptr) return;
  (void)closeOutputFile();
  file_ = file;
}

int SinkOutput::closeOutputFile() {
  dumpOpen_ = false;
  if (!file_) return 0;
  // The error flag has to be read before fclose, which ends the stream. fclose is checked as well,
  // because buffered bytes may only reach the disk then.
  const bool failed = std::ferror(file_) != 0;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  return failed || closeFailed ? files::kWriteFailed : 0;
}

int SinkOutput::openWordDump() {
  (void)closeOutputFile();
  // Clears a failure left from an earlier dump; otherwise write would go on dropping everything
  // even though the new file opened.
  dumpFailed_ = false;
  lineStarted_ = false;
  std::string folder;
  if (files::privateTempFolder(folder) == 0) {
    dumpPath_ = folder + "/" + kWordDumpName;
    // Our own folder, but a name that is already there is never followed elsewhere.
    std::FILE* f = nullptr;
    if (files::replacePrivateStream(dumpPath_, f) == 0) {
      file_ = f;
      dumpOpen_ = true;
      return 0;
    }
  } else {
    dumpPath_ = kWordDumpName;
  }
  // Without the file the Word road has nowhere to write: write nothing at all.
  dumpFailed_ = true;
  trace::line("SinkOutput::openWordDump",
              "Unable to create '" + dumpPath_ + "', rc=" + std::to_string(files::kOpenFailed) + ".");
  return files::kOpenFailed;
}

int SinkOutput::closeWordDump() {
  // A failed open is reported once more here and then forgotten, which lets write work again for
  // the file or buffer used next.
  if (dumpFailed_) {
    dumpFailed_ = false;
    return files::kOpenFailed;
  }
  if (!dumpOpen_) return files::kOpenFailed;
  // The file is closed before the viewer starts, so all buffered text is on disk when it is read.
  // After a write error nothing is shown.
  if (int rc = closeOutputFile(); rc != 0) {
    trace::line("SinkOutput::closeWordDump", "Unable to write '" + dumpPath_ + "', rc=" + std::to_string(rc) + ".");
    return rc;
  }
  const int shown = shell::currentShell().execute("open", dumpPath_, "", "");
  if (shown > kShellOk) return 0;
  trace::line("SinkOutput::closeWordDump", "Unable to show '" + dumpPath_ + "', rc=" + std::to_string(shown) + ".");
  return files::kOpenFailed;
}

void SinkOutput::writeDump(std::string_view line) const {
  if (dumpWriter_) dumpWriter_(line);
}

void SinkOutput::resetBraceState() {
  braceHeld_ = false;
  heldText_.clear();
}

void SinkOutput::write(std::string_view bytes) {
  // After a failed dump open the bytes are dropped here; without this test they would end up in
  // the buffer when one is set.
  if (dumpFailed_ || bytes.empty()) return;
  if (file_)
    (void)std::fwrite(bytes.data(), 1, bytes.size(), file_);  // errors show at close
  else if (buffer_)
    buffer_->append(bytes);
}

// A file gets a bare "\n", while the buffer gets "\r\n".
void SinkOutput::lineEnd() { write(file_ ? std::string_view("\n") : std::string_view("\r\n")); }

void SinkOutput::writeLinePair(std::span<const TextAtr> cells, bool lastLine) {
  const std::span<const TextAtr> line = untilZero(cells);
  // A line's texts are made in buffers kept from line to line.
  std::string& text = lineText_;
  std::string& attrs = lineAttributes_;
  std::string& marks = lineMarks_;
  // Text and attributes are split into two strings of equal length, and trailing pads are later
  // popped from both, so that index i means the same cell in each.
  text.resize(line.size());
  for (std::size_t i = 0; i < line.size(); ++i) text[i] = static_cast<char>(line[i].character);
  attrs.assign(line.size(), '\0');
  marks.clear();
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::uint8_t a = line[i].attribute;
    if (a & text_attr::kUnderline) {
      if (marks.empty()) marks.assign(line.size(), ' ');
      marks[i] = '_';
      // The underline bit is moved to the marks and cleared here, so an underline neither splits a
      // run nor hides a 0x20 or 0x40 attribute from the exact comparison below.
      a = static_cast<std::uint8_t>(a & ~text_attr::kUnderline);
    }
    attrs[i] = static_cast<char>(a);
  }
  const bool underlined = !marks.empty();
  while (!text.empty() && static_cast<std::uint8_t>(text.back()) == text_char::kPilcrowPad) {
    text.pop_back();
    attrs.pop_back();
  }
  while (!marks.empty() && marks.back() == ' ') marks.pop_back();

  const bool setApart = std::any_of(attrs.begin(), attrs.end(), [](char a) {
    return static_cast<std::uint8_t>(a) == 0x20 || static_cast<std::uint8_t>(a) == 0x40;
  });

  if (!setApart) {
    // A run left open by an earlier line ends here, as this line has nothing set apart: the
    // closing brace and the line end owed since then are written first.
    if (braceHeld_) {
      write("{");
      lineEnd();
      resetBraceState();
    }
    const Level level = levelOf(text);
    const char levelMark = static_cast<char>(level.level);
    // The level goes out as one raw byte from 0 to 9, not as a digit. The explicit length of 1 is
    // needed because level 0 is a zero byte.
    write(std::string_view(&levelMark, 1));
    write(std::string_view(text).substr(level.dropped));
    lineEnd();
    if (underlined && text.size() > level.dropped) {
      // The underline row gets its own level from its own leading blanks. If the first underscore
      // stands after 26 blanks, the level is 2, the row starts with 'B' and 26 blanks are dropped.
      const Level markLevel = levelOf(marks);
      const char markLevelMark = static_cast<char>('@' + markLevel.level);
      write(std::string_view(&markLevelMark, 1));
      write(std::string_view(marks).substr(markLevel.dropped));
      lineEnd();
    }
    return;
  }

  // A line with runs set apart: "}" opens such a run and "{" closes it, and a run still
  // open at the end of the line is closed on a later one.
  bool open = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i;
    while (j < text.size() && attrs[j] == attrs[i]) ++j;
    const std::string_view run = std::string_view(text).substr(i, j - i);
    if (static_cast<std::uint8_t>(attrs[i]) & 0x60) {
      // The run continues one from an earlier line: the line end held back is written, then the
      // plain text that stood before the run, and no new "}" since the earlier one is still open.
      if (braceHeld_) {
        lineEnd();
        write(heldText_);
        resetBraceState();
      } else {
        write("}");
      }
      write(run);
      open = true;
    } else if (braceHeld_) {
      // Plain text ahead of a continued run can't be written yet, because the pending line end has
      // to come before it.
      heldText_ = run;
    } else if (open) {
      write("{");
      open = false;
      write(run);
    } else {
      write(run);
    }
    i = j;
  }
  if (open && lastLine) {
    write("{");
    lineEnd();
  } else if (open) {
    // Neither "{" nor the line end is written here; the next line decides whether the run goes on
    // or is closed.
    braceHeld_ = true;
  } else {
    lineEnd();
  }
}

int PrintCallback::operator()(int kindOrLetter, std::span<const TextAtr> cells, int start, int count, int lastLine) {
  // Values from kFirstQuery on are questions, not lines: the answer is 1 only if this sink has
  // that letter, and nothing is printed.
  if (kindOrLetter >= sink_letter::kFirstQuery) return kindOrLetter == letter() ? 1 : 0;
  std::span<const TextAtr> line;
  // The range is clipped to the cells: start 10 and count 80 in 60 cells gives 50. A start or
  // count out of range still prints, as an empty line.
  if (start >= 0 && count > 0 && static_cast<std::size_t>(start) < cells.size())
    line = cells.subspan(static_cast<std::size_t>(start),
                         std::min(static_cast<std::size_t>(count), cells.size() - static_cast<std::size_t>(start)));
  print(kindOrLetter, line, lastLine);
  return 1;
}

void PrintCout::print(int, std::span<const TextAtr> line, int) { traceCells(line); }

void PrintTrFile::print(int, std::span<const TextAtr> line, int lastLine) {
  if (output_.hasOutputFile()) output_.writeLinePair(line, lastLine != 0);
}

void PrintBuffer::print(int, std::span<const TextAtr> line, int lastLine) {
  // SinkOutput::write prefers an open file, so the buffer receives the line only while no file is
  // open.
  if (output_.buffer()) output_.writeLinePair(line, lastLine != 0);
}

void PrintBoth::print(int, std::span<const TextAtr> line, int lastLine) {
  traceCells(line);
  if (output_.hasOutputFile()) output_.writeLinePair(line, lastLine != 0);
}

void PrintHier::print(int, std::span<const TextAtr> line, int) {
  if (!output_.hasDump()) return;
  output_.writeDump(charactersOf(untilZero(line)) + "\n");
}

int WordApiLineSink::line(const LineInfo* info, std::optional<std::string_view> text, int endOfLine) {
  // A prefix is written at the start of a line, or in the middle of one when the record has a
  // nonzero kind.
  if (info && (!output_.lineStarted() || info->kind != 0)) {
    output_.write("[" + std::string(lineKindLabel(info->kind)) + "]");
    output_.setLineStarted(true);
    // Without an end of line, the text given with a record is a label: it is cut or padded to 10
    // characters and bracketed, and the line's text comes in later calls.
    if (!endOfLine && text) {
      std::string field(*text);
      field.append(10, ' ');
      field.resize(10);
      output_.write("[" + field + "]");
      return 1;
    }
    if (info->kind == static_cast<std::int32_t>(LineKind::TableEntry)) {
      // This makes 12 characters, such as "[BODY  1: 2]", the same width as the bracketed label or
      // the blanks in the other cases, so the text after it starts in column 25.
      output_.write(std::string(info->data[0] ? "[BODY " : "[HEAD ") + twoDigits(info->data[1]) + ":" +
                    twoDigits(info->data[2]) + "]");
    } else {
      output_.write(std::string(12, ' '));
    }
  }
  if (text && !text->empty()) {
    output_.write(*text);
    output_.setLineStarted(true);
  }
  if (endOfLine) {
    // An end of line with nothing started writes nothing, so repeated ends give no empty lines.
    if (output_.lineStarted()) output_.lineEnd();
    output_.setLineStarted(false);
  }
  return 1;
}

int ExportEventWriter::event(int kind, int tagId, std::optional<std::string_view> nameOrText,
                             std::optional<std::string_view> value) {
  // Kind 1 is a start tag, 2 an end tag and 3 text. Others, and any event for kParentRf, are
  // accepted and ignored.
  if (kind < 1 || kind > 3 || tagId == tag_id::kParentRf) return 1;
  if (kind == 3) {
    std::string text(nameOrText.value_or(std::string_view()));
    std::replace(text.begin(), text.end(), static_cast<char>(text_char::kJoinMarker), ' ');
    output_.write(text);
    lastWasText_ = true;
    return 1;
  }
  const std::string name = eventName(tagId);
  if (name.empty()) return 1;  // an id outside the table names nothing
  if (kind == 1) {
    if (!isInline(tagId)) output_.lineEnd();
    std::string out = "<" + name;
    // With both strings the tag gets name="value"; with the first alone, that string is put in as
    // it stands.
    if (nameOrText && value) {
      out.append(" ").append(*nameOrText).append("=\"").append(*value).append("\"");
    } else if (nameOrText) {
      out.append(" ").append(*nameOrText);
    }
    out.append(">");
    output_.write(out);
  } else {
    if (isEmptyElement(name)) return 1;
    // An end tag stays on the line of the text it follows, as in "text</title>", and goes on a new
    // line after another tag.
    if (!lastWasText_) output_.lineEnd();
    output_.write("</" + name + ">");
  }
  lastWasText_ = false;
  return 1;
}

int openWordDump(ExportLineSink& sink) {
  auto* word = dynamic_cast<WordApiLineSink*>(&sink);
  // A SearchLineSink gets no dump even when it is also a WordApiLineSink. Sinks left out answer 0,
  // the same as success.
  if (!word || dynamic_cast<SearchLineSink*>(&sink)) return 0;
  return word->output().openWordDump();
}

int closeWordDump(ExportLineSink& sink) {
  auto* word = dynamic_cast<WordApiLineSink*>(&sink);
  if (!word || dynamic_cast<SearchLineSink*>(&sink)) return 0;
  return word->output().closeWordDump();
}

std::size_t findMaskedByte(std::string_view text, std::uint8_t mask) {
  // The text counts up to its first zero byte, or whole when it has none.
  const std::size_t end = std::min(text.find('\0'), text.size());
  // A zero mask asks for the end of the text. Otherwise all bits of the mask must be set in the
  // byte: with 0x60, 'a' (0x61) matches and 'A' (0x41) does not.
  if (mask == 0) return end;
  for (std::size_t i = 0; i < end; ++i)
    if ((static_cast<std::uint8_t>(text[i]) & mask) == mask) return i;
  return std::string_view::npos;
}

std::string copyForOutput(std::string_view text) { return std::string(text); }

// Names are cut to 24 characters; shorter ones are returned whole, without padding.
std::string elementClassName(const ClassNamed& element) { return std::string(element.className().substr(0, 24)); }

}  // namespace zeq
