#pragma once
// An external section's properties: a section of class 7 that stands for a section of
// another publisher, listed by its own number and title, whose text (when it has one)
// stays in a file outside the project. ExternalSectionProperties is the working record
// between a section entry and the dialogs that edit it (add one, add a batch, edit one);
// here are its checks, the reader of a batch file's lines, the two directions between
// record and entry, the record of a link to another project with its entry step, and the port
// through which the commands open those dialogs.
//
// The record holds its texts as the entry keeps them: the number and the date text in
// code page 437, the title in Windows-1252, paths as host bytes. The dialogs convert at
// their controls.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "store/section_entry.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
class TransactionRecord;
class UserNotices;
class UserQuestions;
namespace messages {
class MessageBus;
}
}  // namespace zeq

namespace zeq::ui {

// Numbered messages of the checks and the refusals of the edit.
inline constexpr int kBadSectionNumberString = 173;  // %1 the text
inline constexpr int kBadByteNumberString = 174;     // %1 the text
inline constexpr int kNoSecondPathString = 215;
inline constexpr int kDriveDroppedString = 216;  // %1 the drive

// The entry words of an external section (its class is state::kExternal) and of a
// link to another project.
inline constexpr std::int32_t kExternalKind = 3;
inline constexpr std::int32_t kLinkKind = 4;
inline constexpr std::int32_t kLinkClass = 12;
// The transaction kind of an edit of its properties ("EDITExtSectn").
inline constexpr std::uint16_t kEditExternalTransaction = 8;

// The highest section number the checks take.
inline constexpr int kHighestSectionNumber = 489999;

// "%4.4d/%2.2d/%2.2d" of the local date of `t`.
std::string dateText(std::time_t t);

struct ExternalSectionProperties {
  // The initial values every road starts from: mode 1, number "000000", `today` as the
  // date text, option A on, file option 1, everything else empty or 0.
  explicit ExternalSectionProperties(std::time_t today);

  // 1 number and title; 2 number, title and file; 3 file only; 0 nothing to add.
  int mode = 1;
  int batch = 0;                      // 1: the sections of the batch file
  std::string numberText = "000000";  // at most 6 characters
  std::string titleText;              // Windows-1252
  std::string dateText;               // at most 15 characters
  std::uint8_t pageCount = 0;
  char language = 0;  // 0 none, 'E', 'F'
  int optionA = 1;
  int optionB = 0;
  std::string filePath;       // the outside file (host path)
  int fileOption = 1;         // 1, 2, 3 (0 none)
  std::uint8_t markBits = 0;  // bits 0x08-0x40 of the entry's byte 47
  int markOption = 0;         // 1, 2 (2: secondPath is stored with the file)
  std::string secondPath;     // relative to filePath, in the stored form
  std::string batchFilePath;  // host path
};

// ---- The checks ----

// What the checks say when asked to: the bundle's messages, and the yes/no question.
struct CheckMessages {
  UserNotices* notices = nullptr;
  UserQuestions* questions = nullptr;
};

// The text without the blanks and tabs around it.
std::string_view trimBlanks(std::string_view text);
// The text, blanks and tabs around it left out, read as a decimal value: it must be all
// digits (one at least). Values beyond `limit` read as limit + 1.
std::optional<int> decimalValue(std::string_view text, int limit = 999999);
// One to six digits with a value of 1 to 489999; otherwise message 173 (warning) when
// `show` is given, and false.
bool validateSectionNumber(std::string_view text, const CheckMessages* show);
// Digits with a value of 0 to 255 (a page count); otherwise message 174, and false.
bool validateByteNumber(std::string_view text, const CheckMessages* show);
// A path relative to `basePath`, completed in place in the stored form: "\" and "/" both
// separate, "X:" is a drive, "\" is written. Empty: message 215, false. "\" alone stays.
// A drive, when not allowed, is dropped with message 216. A name without an extension
// becomes the folder (or, when the text has a folder too and the user answers Yes to the
// question, is appended to it), and the base path's name and extension are taken in its
// place; an empty folder becomes ".\". True when the text is usable.
bool validateRelativePath(std::string& text, std::string_view basePath, const CheckMessages* show, bool allowDrive);

// ---- A batch file's lines ----

enum class BatchLineStatus {
  added,         // number, title and page count
  noPageCount,   // one separator: number and title, page count 0 (message 210)
  noSeparator,   // no tab, comma or blank: the line is skipped (message 211)
  badNumber,     // the batch stops (message 208)
  badPageCount,  // the batch stops (message 209)
};

struct BatchLine {
  static constexpr std::size_t kMaxRefusedShown = 32;
  BatchLineStatus status = BatchLineStatus::noSeparator;
  std::string number;  // one to six digits (added, noPageCount)
  std::string title;   // Windows-1252, at most 79 bytes
  std::uint8_t pageCount = 0;
  std::string refused;  // the number or page count refused, UTF-8, cut for a message
};

// One line of a batch file of external sections: number, separator, title, separator,
// page count. The separator is the line's first tab, else its first comma, else its
// first blank; the page count follows the last occurrence of that character. Fields are
// taken without the blanks and tabs around them. A line that is valid UTF-8 is read as
// such, any other as Windows-1252.
BatchLine readExternalBatchLine(std::string_view line);

// ---- Between record and entry ----

// The record from the entry of section `h`; for the file modes the file path is the
// section's stored text.
void fillExternalSectionProperties(ZEQPIO& store, SectionHandle h, ExternalSectionProperties& record,
                                   const SectionEntry& entry);
// The record into the description; 0 when that changed none of its 224 bytes, else 1.
int applyExternalSectionProperties(SectionDescription& description, const ExternalSectionProperties& record);
// A link to another project, as the add-link dialog fills it in.
struct LinkRecord {
  // The link command's defaults: link type 1, `today` as the date text, the link flag on,
  // an absolute path.
  explicit LinkRecord(std::time_t today);

  int linkType = 1;       // 1 or 2; 0: the link is not usable
  std::string linkTitle;  // Windows-1252
  std::string dateText;   // at most 15 characters; the dialog puts the master issue there
  char language = 0;      // not edited here
  int linkFlag = 1;
  std::string projectPath;  // the project file chosen (host path)
  int pathKind = 1;         // 1 absolute, 2 relative to the linking project's folder, 0 none
  std::string linkPath;     // what the link section stores
};

// A link record into the description (its link type the action, its path kind the mark
// option); 0 when nothing changed, else 1.
int applyLinkProperties(SectionDescription& description, const LinkRecord& link);

// ---- The dialogs ----

// The dialogs that edit these records, each run modally on the caller's record: true
// after OK (the record rewritten), false after Cancel (the record untouched).
class SectionPropertyDialogs {
 public:
  virtual ~SectionPropertyDialogs() = default;
  virtual bool addExternalSection(ExternalSectionProperties& record) = 0;
  virtual bool editExternalSection(ExternalSectionProperties& record) = 0;
  // `linkingProject`: the file of the project the link goes into.
  virtual bool addLinkToProject(LinkRecord& record, const std::string& linkingProject) = 0;
};

}  // namespace zeq::ui
