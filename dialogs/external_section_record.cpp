/*
 * Checks the texts of external sections and carries their properties between working records and
 * the section description. The fill function derives the mode and the file option from mark and
 * flag bits, and the apply function sets the same bits from them, so a change to one direction
 * needs its counterpart in the other. Links have only the writing direction. The batch reader uses
 * the same validators as the dialogs, but silently, and reports through a status instead.
 */
#include "dialogs/external_section_record.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/codepage/codepage.hpp"
#include "store/master_file_description.hpp"
#include "store/project_store.hpp"
#include "store/user_questions.hpp"

namespace zeq::ui {

namespace {

// The mark byte's and the flag bytes' bits are markbit and descflag (section_entry.hpp).
// Byte 47: the mark option and the mark bits.
constexpr std::uint8_t kMarkOptionBit = 0x01;
// The four bits 0x08, 0x10, 0x20 and 0x40. They share their byte with the mark option at 0x01, so
// each is written under its own mask.
constexpr std::uint8_t kMarkBits = 0x78;

constexpr std::size_t kMaxNumberLength = 6;
constexpr std::size_t kShortNumberLength = 5;
constexpr int kHighestByte = 255;

constexpr const char* kFolderOnlyQuestion =
    "No file extension is provided, is this a file path only (not path and filename)?";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void setBit(std::uint8_t& byte, std::uint8_t bit, bool on) {
  byte = static_cast<std::uint8_t>(on ? (byte | bit) : (byte & ~bit));
}

// Replaces the four mark bits and keeps the rest of the byte: 0x81 with bits 0x28 becomes 0xA9.
// Bits outside the mask are ignored in the argument too.
void setMarkBits(std::uint8_t& byte, std::uint8_t bits) {
  byte = static_cast<std::uint8_t>((byte & ~kMarkBits) | (bits & kMarkBits));
}

// For a message: UTF-8 as it is, other bytes read as Windows-1252.
std::string shown(std::string_view text) { return codepage::hostToUtf8(text); }

// Does nothing without a notice port, so a caller can run a check for its result alone.
void say(const CheckMessages* show, int stringId, std::vector<std::string> args) {
  if (show && show->notices) show->notices->notice(stringId, args, NoticeIcon::Warning);
}

// ---- Paths in the stored form ----

bool isSeparator(char c) { return c == '\\' || c == '/'; }

struct PathParts {
  std::string drive;      // "X:" or empty
  std::string folder;     // up to and with its last separator
  std::string name;       // without the extension
  std::string extension;  // from the last point of the file part on
};

// Cuts the text without losing a character: "C:\a\b.txt" gives "C:", "\a\", "b" and ".txt", and
// joining the four parts restores it. Only a letter before the colon makes a drive. The point is
// looked for after the last separator, so one in a folder name starts no extension.
PathParts splitPath(std::string_view path) {
  PathParts p;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    p.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  std::size_t cut = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (isSeparator(path[i])) cut = i + 1;
  p.folder = std::string(path.substr(0, cut));
  const std::string_view file = path.substr(cut);
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) {
    p.name = std::string(file);
  } else {
    p.name = std::string(file.substr(0, dot));
    p.extension = std::string(file.substr(dot));
  }
  return p;
}

// Every separator written as "\".
std::string storedSeparators(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// ---- Numbers into the description ----

void setLanguage(SectionDescription& d, char language) {
  // flagBits records that a language is given and flagValues which one: 'F' sets both bits, 'E'
  // only the first, and any other value clears both.
  const bool given = language == 'E' || language == 'F';
  setBit(d.flagBits, descflag::kLanguage, given);
  setBit(d.flagValues, descflag::kLanguage, given && language == 'F');
}

// A number of fewer than five characters is written with six digits first; five
// characters are a short number; six the number's digits.
void setRecordNumber(SectionDescription& d, const std::string& numberText) {
  std::string number = numberText.substr(0, std::min(numberText.size(), kMaxNumberLength));
  if (number.size() < kShortNumberLength) {
    // "123" becomes "000123". Fewer than five characters keep the value below 10000, so the result
    // has exactly six digits. A text that is not a number goes on unpadded.
    if (const std::optional<int> value = decimalValue(number)) {
      char six[16];
      std::snprintf(six, sizeof six, "%6.6d", *value);
      number = six;
    }
  }
  setNumberFromHeaderText(d, number);
  d.suffix1 = 0;
  d.suffix2 = 0;
}

void clearNumber(SectionDescription& d) {
  d.number.fill(0);
  d.suffix1 = 0;
  d.suffix2 = 0;
}

// A section without texts of its own: no page count, number, date text or title.
void clearOwnTexts(SectionDescription& d) {
  d.pageCount = 0;
  clearNumber(d);
  d.dateText.assign({});
  d.title.assign({});
}

}  // namespace

// The ui:: is needed: inside the constructor the member dateText hides the function of the same
// name.
LinkRecord::LinkRecord(std::time_t today) : dateText(ui::dateText(today)) {}

std::string dateText(std::time_t t) {
  DateStamp stamp;
  stamp.setLocal(t);
  return std::string(stamp.date());
}

ExternalSectionProperties::ExternalSectionProperties(std::time_t today) : dateText(ui::dateText(today)) {}

// ---- The checks ----

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Digits stop accumulating once the value has passed the limit, so a text of any length cannot
// overflow, while the loop still refuses a later non-digit. With the default limit, "12345678"
// stops at 1234567 and returns 1000000.
std::optional<int> decimalValue(std::string_view text, int limit) {
  text = trimBlanks(text);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value <= limit) value = value * 10 + (c - '0');
  }
  return static_cast<int>(std::min<long long>(value, static_cast<long long>(limit) + 1));
}

bool validateSectionNumber(std::string_view text, const CheckMessages* show) {
  const std::optional<int> value = decimalValue(text);
  // The length is checked apart from the value: "0000123" is refused for its seven digits although
  // it reads as 123. The records' initial "000000" is refused as well, because its value is 0.
  if (value && trimBlanks(text).size() <= kMaxNumberLength && *value >= 1 && *value <= kHighestSectionNumber)
    return true;
  say(show, kBadSectionNumberString, {shown(text)});
  return false;
}

bool validateByteNumber(std::string_view text, const CheckMessages* show) {
  const std::optional<int> value = decimalValue(text);
  // Leading zeros are not limited here, so "0007" passes as 7.
  if (value && *value <= kHighestByte) return true;
  say(show, kBadByteNumberString, {shown(text)});
  return false;
}

// With the base "C:\x\file.pdf", the text "sub" becomes "sub\file.pdf". A text ending in a
// separator has no name part, so it stays a bare folder and takes nothing from the base.
bool validateRelativePath(std::string& text, std::string_view basePath, const CheckMessages* show, bool allowDrive) {
  if (text.empty()) {
    say(show, kNoSecondPathString, {});
    return false;
  }
  if (text.size() == 1 && isSeparator(text[0])) {
    text = "\\";
    return true;
  }
  const PathParts base = splitPath(basePath);
  PathParts p = splitPath(text);
  // Dropping the drive is only a warning; the rest of the path is still completed and accepted.
  if (!allowDrive && !p.drive.empty()) {
    say(show, kDriveDroppedString, {shown(p.drive)});
    p.drive.clear();
  }
  if (!p.name.empty() && p.extension.empty()) {
    // For "a\b" a Yes gives the folder "a\b\"; a No, or no one to ask, gives "b\" and drops the
    // typed folder.
    const bool append = !p.folder.empty() && show && show->questions &&
                        show->questions->yesNo(kFolderOnlyQuestion, MessageIcon::Question);
    p.folder = (append ? p.folder : std::string()) + p.name + "\\";
    p.name = base.name;
    p.extension = base.extension;
  }
  if (p.folder.empty()) p.folder = ".\\";
  text = p.drive + storedSeparators(p.folder) + p.name + p.extension;
  return true;
}

// ---- A batch file's lines ----

BatchLine readExternalBatchLine(std::string_view line) {
  BatchLine out;
  char separator = 0;
  std::size_t first = std::string_view::npos;
  // The order of the candidates matters, not their place in the line: a line with a tab may hold
  // commas and blanks in its title.
  for (char candidate : {'\t', ',', ' '}) {
    first = line.find(candidate);
    if (first != std::string_view::npos) {
      separator = candidate;
      break;
    }
  }
  const auto refused = [&out](std::string_view text) {
    std::string cut(text.substr(0, std::min(text.size(), BatchLine::kMaxRefusedShown)));
    // A UTF-8 text is never cut inside a character.
    if (codepage::isValidUtf8(text))
      while (!cut.empty() && !codepage::isValidUtf8(cut)) cut.pop_back();
    out.refused = shown(cut) + (cut.size() < text.size() ? "..." : "");
  };
  if (separator == 0) return out;

  const std::string_view number = trimBlanks(line.substr(0, first));
  // No messages are shown here; the caller learns of a refusal from the status and the refused
  // text.
  if (!validateSectionNumber(number, nullptr)) {
    out.status = BatchLineStatus::badNumber;
    refused(number);
    return out;
  }
  const std::size_t last = line.rfind(separator);
  if (last == first) {
    out.status = BatchLineStatus::noPageCount;
  } else {
    const std::string_view pages = trimBlanks(line.substr(last + 1));
    if (!validateByteNumber(pages, nullptr)) {
      out.status = BatchLineStatus::badPageCount;
      refused(pages);
      return out;
    }
    // The check above has ensured a value of 0 to 255, so it is present and fits the byte.
    out.pageCount = static_cast<std::uint8_t>(*decimalValue(pages));
    out.status = BatchLineStatus::added;
    // Everything between the first and the last separator is title, so "123456,Pumps, large,12"
    // gives "Pumps, large" with 12 pages.
    const std::string_view title = trimBlanks(line.substr(first + 1, last - first - 1));
    out.title = codepage::isValidUtf8(title) ? entryTitleFromUtf8(title) : std::string(title);
  }
  out.number = std::string(number);
  // Cut after the conversion to Windows-1252, where a byte is a whole character.
  if (out.title.size() > SectionDescription::kMaxTitle) out.title.resize(SectionDescription::kMaxTitle);
  return out;
}

// ---- Between record and entry ----

void fillExternalSectionProperties(ZEQPIO& store, SectionHandle h, ExternalSectionProperties& r,
                                   const SectionEntry& entry) {
  const SectionDescription& d = entry.desc;
  const bool own = d.hasMark(markbit::kOwnNumberAndTitle);
  const bool file = d.hasExternalFile();
  // An entry with neither its own texts nor a file reads as mode 1, the same as one with texts
  // only.
  r.mode = own ? (file ? 2 : 1) : (file ? 3 : 1);
  r.batch = 0;
  // Six digits without their blanks, or the short number as stored.
  const std::string_view number(d.number.data(), d.hasCurrentNumber() ? 6 : std::strlen(d.number.data()));
  r.numberText = std::string(number.substr(0, std::min(number.size(), kMaxNumberLength)));
  r.titleText = std::string(d.title.view());
  r.dateText = std::string(d.dateText.view());
  r.pageCount = d.pageCount;
  r.language = d.languageGiven() ? (d.givenLanguageFrench() ? 'F' : 'E') : 0;
  r.optionA = d.hasMark(markbit::kListed) ? 1 : 0;
  r.optionB = d.hasMark(markbit::kOptionB) ? 1 : 0;
  r.filePath.clear();
  if (r.mode == 2 || r.mode == 3) {
    std::string stored;
    // When the stored text cannot be read, the path stays empty and the rest of the record is
    // still filled.
    if (store.readSectionRecordText(h, stored) == 0) r.filePath = stored;
  }
  // Two flags make four options: export alone is 1, export and print 2, print alone 3, neither 0.
  if (d.flagOn(descflag::kFileExports))
    r.fileOption = d.flagOn(descflag::kFilePrints) ? 2 : 1;
  else
    r.fileOption = d.flagOn(descflag::kFilePrints) ? 3 : 0;
  r.markBits = 0;
  r.markOption = 0;
  // The mark byte counts only for the exporting options; for 0 and 3 the record shows no marks,
  // whatever the byte holds.
  if (r.fileOption == 1 || r.fileOption == 2) {
    r.markBits = static_cast<std::uint8_t>(d.exportKeepFolder & kMarkBits);
    r.markOption = (d.exportKeepFolder & kMarkOptionBit) ? 2 : 1;
  }
  r.secondPath.clear();
  r.batchFilePath.clear();
}

int applyExternalSectionProperties(SectionDescription& d, const ExternalSectionProperties& r) {
  const SectionDescription before = d;
  setBit(d.marks, markbit::kListed, r.optionA != 0);
  // This comes before the file block, which in modes 2 and 3 has the last word on the export flag:
  // option B with file option 3 ends with export off.
  if (r.optionB) {
    d.marks |= markbit::kOptionB;
    d.flagBits |= descflag::kFileExports;
    d.flagValues |= descflag::kFileExports;
    setMarkBits(d.exportKeepFolder, r.markBits);
  } else {
    setBit(d.marks, markbit::kOptionB, false);
  }
  if (r.mode == 1 || r.mode == 2) {
    d.pageCount = r.pageCount;
    d.marks |= markbit::kOwnNumberAndTitle;
    setLanguage(d, r.language);
    setRecordNumber(d, r.numberText);
    setDescriptionDateText(d, r.dateText);
    d.setTitle(r.titleText);
  } else if (r.mode == 3) {
    // Mode 3 must also lose the own-texts mark, or the entry would read back as mode 2.
    clearOwnTexts(d);
    setBit(d.marks, markbit::kOwnNumberAndTitle, false);
  }
  if (r.mode == 2 || r.mode == 3) {
    d.flagBits |= descflag::kFileExports | descflag::kFilePrints;
    // Options 0 and 3 only switch export off; the mark option bit keeps its earlier value.
    if (r.fileOption == 1 || r.fileOption == 2) {
      d.flagValues |= descflag::kFileExports;
      setBit(d.exportKeepFolder, kMarkOptionBit, r.markOption == 2);
      setMarkBits(d.exportKeepFolder, r.markBits);
    } else {
      setBit(d.flagValues, descflag::kFileExports, false);
    }
    setBit(d.flagValues, descflag::kFilePrints, r.fileOption == 2 || r.fileOption == 3);
    d.marks |= markbit::kExternalFile;
  } else if (r.mode == 1) {
    setBit(d.marks, markbit::kExternalFile, false);
  }
  // Compares the outcome, not the steps: bits cleared and set again to the same values count as no
  // change.
  return d == before ? 0 : 1;
}

int applyLinkProperties(SectionDescription& d, const LinkRecord& link) {
  const SectionDescription before = d;
  setBit(d.marks, markbit::kListed, link.linkFlag != 0);
  // A type 1 link has a title and date of its own but no number or page count. Type 2 has no texts
  // at all, yet carries the own-texts mark together with the file mark.
  if (link.linkType == 1) {
    d.marks |= markbit::kOwnNumberAndTitle;
    setLanguage(d, link.language);
    d.pageCount = 0;
    clearNumber(d);
    setDescriptionDateText(d, link.dateText);
    d.setTitle(link.linkTitle);
  } else if (link.linkType == 2) {
    clearOwnTexts(d);
    d.marks |= markbit::kOwnNumberAndTitle;
  }
  // Written for every link type, so a type other than 2 removes a file mark left from before.
  setBit(d.marks, markbit::kExternalFile, link.linkType == 2);
  // Only path kind 2, the relative path, sets the bit; 0 and 1 both clear it.
  setBit(d.exportKeepFolder, kMarkOptionBit, link.pathKind == 2);
  return d == before ? 0 : 1;
}

}  // namespace zeq::ui
