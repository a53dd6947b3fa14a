#pragma once
// Where laid-out lines go. Every finished row of cells is handed to a print sink, and the
// sink chosen for a parse decides what the parse produces: nothing, line-pair section
// text in a buffer or a file, a trace, a hierarchy dump, SGML-like events, or the
// bracketed line records of the Word dump.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/text_cells.hpp"

namespace zeq {

// The first argument of a print sink: a line kind below 'n' asks it to print; a letter
// from 'n' on asks whether it is that sink.
namespace sink_letter {
inline constexpr int kFirstQuery = 'n';
inline constexpr int kNull = 'o';
inline constexpr int kCout = 'p';
inline constexpr int kTrFile = 'q';
inline constexpr int kBuffer = 'r';
inline constexpr int kBoth = 's';
inline constexpr int kHier = 't';
inline constexpr int kExport = 'u';
inline constexpr int kSearch = 'v';
inline constexpr int kWordDump = 'w';
}  // namespace sink_letter

enum class LineKind : std::int32_t {
  None = 0,
  NewLine = 1,
  Part = 2,
  Para = 3,
  SubPara = 4,
  SpecNote = 5,
  SectionTopLine = 6,
  HeaderProjectName = 7,
  HeaderTitle = 8,
  HeaderNumber = 9,
  HeaderDate = 10,
  HeaderPageNumber = 11,
  Table = 12,
  TableEntry = 13,
};
inline constexpr int kLineKindCount = 14;
inline constexpr std::size_t kLineKindLabelWidth = 10;

// The 10-character labels by kind.
extern const std::array<std::string_view, kLineKindCount> kLineKindLabels;
// The label of a kind; ten blanks for a value outside the table.
std::string_view lineKindLabel(int kind);

// Output file name suffixes by language (0 English, 1 French), then the spare one.
extern const std::array<std::string_view, 3> kLanguageSuffixes;
std::string_view languageSuffix(int language);

// What the line-form and Word outputs pass with a line: twelve 32-bit words, the kind
// first. A table entry carries head-or-body (0 head), row and column next; other kinds
// carry their caller's data, which the line sinks do not read.
struct LineInfo {
  std::int32_t kind = 0;
  std::array<std::int32_t, 11> data{};

  static LineInfo tableEntry(bool body, int row, int column) {
    LineInfo info;
    info.kind = static_cast<std::int32_t>(LineKind::TableEntry);
    info.data = {body ? 1 : 0, row, column};
    return info;
  }
};

// The process-wide state of the sinks, one parse at a time: the output buffer, the output
// file, the hierarchy dump, the line-started flag of the line sinks and the brace state
// of the line-pair conversion. Writers go to the output file while one is open, else to
// the buffer.
class SinkOutput {
 public:
  SinkOutput() = default;
  ~SinkOutput();
  SinkOutput(const SinkOutput&) = delete;
  SinkOutput& operator=(const SinkOutput&) = delete;

  // The caller's text that PrintBuffer appends to; null stops it (the parse reset). The
  // string grows as needed and is never written past or cut.
  void setBuffer(std::string* buffer) { buffer_ = buffer; }
  std::string* buffer() const { return buffer_; }

  // The output file of PrintTrFile, made or emptied: 0, or -48 when it cannot be opened
  // (the output file then stays closed). A file already open is closed first.
  int openOutputFile(const std::string& path);
  // Makes an already open file the output file (the dump folder's files); a file already
  // open is closed first. Null does nothing.
  void takeOutputFile(std::FILE* file);
  // Closes and forgets the output file: 0, or -55 when what was written did not reach it.
  int closeOutputFile();
  bool hasOutputFile() const { return file_ != nullptr; }

  // The Word dump: "APIWord.txt" in the private temporary folder becomes the output
  // file; 0, or -48 when it cannot be made, in which case nothing is written until the
  // dump is closed and the failure is traced once.
  int openWordDump();
  // Closes the dump and shows it with the desktop's opener, returning once the viewer
  // has started; the file stays in the private folder. 0 when shown; -48 when no dump
  // was open or the viewer could not be started; -55 when the dump could not be written.
  int closeWordDump();
  const std::string& wordDumpPath() const { return dumpPath_; }

  // The hierarchy dump of PrintHier: each call gets one line with its newline. Empty
  // while no dump is open.
  void setDumpWriter(std::function<void(std::string_view)> writer) { dumpWriter_ = std::move(writer); }
  bool hasDump() const { return static_cast<bool>(dumpWriter_); }
  void writeDump(std::string_view line) const;

  bool lineStarted() const { return lineStarted_; }
  void setLineStarted(bool started) { lineStarted_ = started; }

  // Clears the held-open brace and its text; the full parse calls it at its first start tag.
  void resetBraceState();
  bool braceHeld() const { return braceHeld_; }

  // Raw writes to the output file, else the buffer; nothing when neither is set.
  void write(std::string_view bytes);
  // LF in a file, CR LF in the buffer.
  void lineEnd();

  // One laid-out line as line-pair text (the text line, and the marks line when cells
  // are underlined). A zero character ends the line's text.
  void writeLinePair(std::span<const TextAtr> cells, bool lastLine);

 private:
  std::string* buffer_ = nullptr;
  std::FILE* file_ = nullptr;
  std::string dumpPath_;
  bool dumpOpen_ = false;    // the output file is the Word dump
  bool dumpFailed_ = false;  // the Word dump was asked for and could not be made
  std::function<void(std::string_view)> dumpWriter_;
  bool lineStarted_ = false;
  bool braceHeld_ = false;
  std::string heldText_;
  // writeLinePair's buffers: a line's characters, attributes and underline marks.
  std::string lineText_;
  std::string lineAttributes_;
  std::string lineMarks_;
};

// A print sink. Calls below 'n' print `count` cells from `start` (cut to the cells given)
// and answer 1; calls from 'n' on answer 1 when the letter is the sink's own, else 0.
class PrintCallback {
 public:
  virtual ~PrintCallback() = default;
  int operator()(int kindOrLetter, std::span<const TextAtr> cells, int start, int count, int lastLine);
  virtual int letter() const = 0;

 protected:
  virtual void print(int lineKind, std::span<const TextAtr> line, int lastLine) = 0;
};

// 'o': prints nothing (header parses, layout done only to measure).
class PrintNULL final : public PrintCallback {
 public:
  int letter() const override { return sink_letter::kNull; }

 protected:
  void print(int, std::span<const TextAtr>, int) override {}
};

// 'p': the line's text to the trace, pads and marks turned into blanks.
class PrintCout final : public PrintCallback {
 public:
  int letter() const override { return sink_letter::kCout; }

 protected:
  void print(int lineKind, std::span<const TextAtr> line, int lastLine) override;
};

// 'q': line-pair text into the open output file; nothing while none is open.
class PrintTrFile final : public PrintCallback {
 public:
  explicit PrintTrFile(SinkOutput& output) : output_(output) {}
  int letter() const override { return sink_letter::kTrFile; }

 protected:
  void print(int lineKind, std::span<const TextAtr> line, int lastLine) override;

 private:
  SinkOutput& output_;
};

// 'r': line-pair text appended to the output buffer; nothing while none is set.
class PrintBuffer final : public PrintCallback {
 public:
  explicit PrintBuffer(SinkOutput& output) : output_(output) {}
  int letter() const override { return sink_letter::kBuffer; }

 protected:
  void print(int lineKind, std::span<const TextAtr> line, int lastLine) override;

 private:
  SinkOutput& output_;
};

// 's': what PrintCout does, then what PrintTrFile does.
class PrintBoth final : public PrintCallback {
 public:
  explicit PrintBoth(SinkOutput& output) : output_(output) {}
  int letter() const override { return sink_letter::kBoth; }

 protected:
  void print(int lineKind, std::span<const TextAtr> line, int lastLine) override;

 private:
  SinkOutput& output_;
};

// 't': the line's characters and a newline to the hierarchy dump while one is open.
class PrintHier final : public PrintCallback {
 public:
  explicit PrintHier(SinkOutput& output) : output_(output) {}
  int letter() const override { return sink_letter::kHier; }

 protected:
  void print(int lineKind, std::span<const TextAtr> line, int lastLine) override;

 private:
  SinkOutput& output_;
};

// 'u', 'v', 'w': print nothing; the section content goes to their event or line sink.
class PrintExport final : public PrintCallback {
 public:
  int letter() const override { return sink_letter::kExport; }

 protected:
  void print(int, std::span<const TextAtr>, int) override {}
};

class PrintSearch4Text final : public PrintCallback {
 public:
  int letter() const override { return sink_letter::kSearch; }

 protected:
  void print(int, std::span<const TextAtr>, int) override {}
};

class PrintWordDump final : public PrintCallback {
 public:
  int letter() const override { return sink_letter::kWordDump; }

 protected:
  void print(int, std::span<const TextAtr>, int) override {}
};

// The line-form output: a line record or none, a text or none, and the end-of-line flag.
class ExportLineSink {
 public:
  virtual ~ExportLineSink() = default;
  virtual int line(const LineInfo* info, std::optional<std::string_view> text, int endOfLine) = 0;
};

// The Word dump's line sink: one bracketed record per line ("[PARA      ]..."), written
// to the output file, else the buffer. Answers 1.
class WordApiLineSink : public ExportLineSink {
 public:
  explicit WordApiLineSink(SinkOutput& output) : output_(output) {}
  int line(const LineInfo* info, std::optional<std::string_view> text, int endOfLine) override;
  SinkOutput& output() const { return output_; }

 private:
  SinkOutput& output_;
};

// The search variant: the same records. Its word search never had an effect on anything
// and is not repeated.
class SearchLineSink final : public WordApiLineSink {
 public:
  using WordApiLineSink::WordApiLineSink;
};

// The event output: (event 0 break, 1 start, 2 end, 3 text; tag id; attribute name or
// text or none; attribute value or none).
class ExportEventSink {
 public:
  virtual ~ExportEventSink() = default;
  virtual int event(int kind, int tagId, std::optional<std::string_view> nameOrText,
                    std::optional<std::string_view> value) = 0;
};

// Writes the events as SGML-like markup to the output file, else the buffer. Answers 1.
class ExportEventWriter final : public ExportEventSink {
 public:
  explicit ExportEventWriter(SinkOutput& output) : output_(output) {}
  int event(int kind, int tagId, std::optional<std::string_view> nameOrText,
            std::optional<std::string_view> value) override;

 private:
  SinkOutput& output_;
  bool lastWasText_ = false;
};

// The Word dump around a section's Word output; both do nothing unless the sink is the
// Word-API line sink itself. Codes as SinkOutput::openWordDump and closeWordDump.
int openWordDump(ExportLineSink& sink);
int closeWordDump(ExportLineSink& sink);

// The position of the first byte of `text` (up to its first zero) with every bit of
// `mask` set; npos when none. A zero mask gives the end of the text.
std::size_t findMaskedByte(std::string_view text, std::uint8_t mask);

// A copy of the text for output, with its length.
std::string copyForOutput(std::string_view text);

// Elements name their own class for the hierarchy dump.
class ClassNamed {
 public:
  virtual ~ClassNamed() = default;
  virtual std::string_view className() const = 0;
};
// The element's class name, at most 24 characters.
std::string elementClassName(const ClassNamed& element);

}  // namespace zeq
