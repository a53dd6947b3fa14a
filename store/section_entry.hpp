#pragma once
// A section's 512-byte entry in its division block. The first 224 bytes are the
// section's description, given whole by whoever adds the section.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"
#include "store/char_format.hpp"
#include "store/date_stamp.hpp"
#include "store/fixed_text.hpp"
#include "store/header_layout.hpp"

namespace zeq {

// Section states the store sets or tests.
namespace state {
inline constexpr std::int32_t kFromMaster = 0;
inline constexpr std::int32_t kFromDocument = 3;
inline constexpr std::int32_t kStructuredCopy = 2;
inline constexpr std::int32_t kNormal = 4;
inline constexpr std::int32_t kCheckedOut = 5;
inline constexpr std::int32_t kSuperseded = 6;
inline constexpr std::int32_t kExternal = 7;  // stands for a section kept outside the project
}  // namespace state

// Bits of SectionDescription::marks.
namespace markbit {
inline constexpr std::uint8_t kListOfContents = 0x04;  // the project's list of contents
// An external section's:
inline constexpr std::uint8_t kOwnNumberAndTitle = 0x08;
inline constexpr std::uint8_t kListed = 0x10;        // option A: listed in the list of contents
inline constexpr std::uint8_t kExternalFile = 0x20;  // a file of its own, its path the stored text
inline constexpr std::uint8_t kOptionB = 0x40;
}  // namespace markbit

// Bits of SectionDescription::flagBits (the bit is given) and flagValues (its value).
namespace descflag {
inline constexpr std::uint8_t kLanguage = 0x01;  // value: French
inline constexpr std::uint8_t kPublic = 0x02;    // the filter selections
inline constexpr std::uint8_t kPrivate = 0x04;
// An external section's file options:
inline constexpr std::uint8_t kFileExports = 0x08;  // the file goes out with an export
inline constexpr std::uint8_t kFilePrints = 0x10;   // the file opens and prints with the project
}  // namespace descflag

// Section text types (the text's format).
namespace texttype {
inline constexpr std::int32_t kLinePair = 0;
inline constexpr std::int32_t kStructured = 1;
inline constexpr std::int32_t kRtf = 2;
inline constexpr std::int32_t kExternalFile = 5;
inline constexpr std::int32_t kExternalSection = 7;
inline constexpr std::int32_t kOther = 8;
}  // namespace texttype

struct SectionDescription {
  static constexpr std::size_t kSize = 224;
  static constexpr std::size_t kMaxTitle = 79;
  static constexpr std::uint8_t kSuffixPresent = 0x80;

  std::int32_t kind = 0;       // 0 normal, 1/2 list-of-contents top/bottom file, 4 link
  std::int32_t type = 0;       // texttype
  std::int32_t state = 0;      // state
  DateStamp source;            // 12: modification time of the text's source file
  std::uint8_t marks = 0;      // 32: filter mark bits
  std::uint8_t pageCount = 0;  // 33: reserved to the store; the workspace keeps the page count here
  std::uint8_t suffix1 = 0;    // 34: kSuffixPresent, bits 0-6 value
  std::uint8_t suffix2 = 0;    // 35
  std::int32_t int36 = 0;
  std::array<std::uint8_t, 6> reserved40{};
  std::uint8_t mustHave = 0;          // 46
  std::uint8_t exportKeepFolder = 0;  // 47 bit 0
  std::uint8_t flagBits = 0;          // 48
  std::uint8_t flagValues = 0;        // 49
  std::uint16_t word50 = 0;
  std::int32_t int52 = 0;
  std::uint8_t byte56 = 0;
  std::array<char, 7> number{};         // 57: five characters, a sixth at 62, zero at 63
  FixedText<16> dateText;               // 64: the header's date item (at most 15 characters)
  FixedText<80> title;                  // 80: at most 79 characters (ANSI)
  std::array<std::uint8_t, 64> rest{};  // 160

  SectionDescription() = default;
  // Read in place from its 224 bytes, each field set once.
  explicit SectionDescription(const bytes::RecordBytes<kSize>& b);
  explicit SectionDescription(bytes::ByteReader& r) : SectionDescription(bytes::RecordBytes<kSize>(r)) {}

  bool hasCurrentNumber() const { return number[5] != 0; }
  // A second suffix means nothing without a first.
  bool hasFirstSuffix() const { return (suffix1 & kSuffixPresent) != 0; }
  bool hasSecondSuffix() const { return (suffix2 & kSuffixPresent) != 0; }
  int firstSuffix() const { return suffix1 & 0x7F; }
  int secondSuffix() const { return suffix2 & 0x7F; }

  bool isExternal() const { return state == zeq::state::kExternal; }
  // An external section's export keeps the folder the project gives it (byte 47, bit 0).
  bool keepsExportFolder() const { return (exportKeepFolder & 0x01) != 0; }
  bool hasMark(std::uint8_t bit) const { return (marks & bit) != 0; }
  bool isListOfContents() const { return hasMark(markbit::kListOfContents); }
  bool hasExternalFile() const { return hasMark(markbit::kExternalFile); }
  // A flag bit both given and set.
  bool flagOn(std::uint8_t bit) const { return (flagBits & bit) != 0 && (flagValues & bit) != 0; }
  bool languageGiven() const { return (flagBits & descflag::kLanguage) != 0; }
  bool givenLanguageFrench() const { return (flagValues & descflag::kLanguage) != 0; }
  // An external section whose file opens and prints, and one whose file an export takes.
  bool externalFilePrints() const { return hasExternalFile() && flagOn(descflag::kFilePrints); }
  bool externalFileExports() const { return hasExternalFile() && flagOn(descflag::kFileExports); }
  void setTitle(std::string_view t) { title.assign(t, kMaxTitle); }

  // The fields the project list shows, by what they mean there.
  const DateStamp& lastEdited() const { return source; }      // stamped at every check-in
  std::uint8_t overlay() const { return mustHave; }           // not 0: shown with the overlay image
  std::uint8_t flagMaskByte() const { return flagBits; }      // descflag bits given
  std::uint8_t flagValuesByte() const { return flagValues; }  // their values
  std::uint16_t userNumber() const { return word50; }
  std::uint8_t issue() const { return byte56; }  // master issue index 1-34
  // The text the header gave with the number, which the list shows as the header's date.
  std::string_view headerDate() const { return dateText.view(); }

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  friend bool operator==(const SectionDescription&, const SectionDescription&) = default;
};

struct SectionEntry {
  static constexpr std::size_t kSize = 512;

  SectionDescription desc;     // 0
  CharFormat format;           // 224: option byte at 257, flags at 259
  HeaderLayout layout;         // 288
  std::uint16_t linkWord = 0;  // 448: target position with bit 15; 0 none
  std::array<std::uint8_t, 2> copied450{};
  std::uint16_t copyLevel = 0;  // 452
  std::uint16_t reserved454 = 0;
  DateStamp edit;                  // 456: set on the first edit and at check-in
  std::uint32_t recordOffset = 0;  // 476: current record minus its division block; 0 none
  std::array<std::uint8_t, 32> reserved480{};

  // An entry as it stands in a new division block: zero but for the default layout.
  SectionEntry() = default;
  // Read in place from its 512 bytes, each field set once (no default layout first).
  explicit SectionEntry(const bytes::RecordBytes<kSize>& b);
  explicit SectionEntry(bytes::ByteReader& r) : SectionEntry(bytes::RecordBytes<kSize>(r)) {}

  bool isExternal() const { return desc.isExternal(); }
  bool isListOfContents() const { return desc.isListOfContents(); }

  // The section is retired while its stamp is set.
  const DateStamp& retirementStamp() const { return edit; }
  bool isRetired() const { return edit.isSet(); }
  // The format copy's flag byte: bit 7 valid, bit 0 the text is French.
  std::uint8_t languageFlags() const { return format.flags; }
  bool isFrench() const { return format.isSet() && (format.flags & charflag::kTextSwitch) != 0; }
  // The header runs that gave this version its header: bit 0 the project's texts, bit 1
  // the project's layout. Kept in the first byte of copied450, which a save-as and a copy
  // to another project carry along with the section.
  std::uint8_t attributeUse() const { return copied450[0]; }
  void setAttributeUse(std::uint8_t bits) { copied450[0] = bits; }

  void read(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  std::array<std::uint8_t, kSize> toBytes() const;
  friend bool operator==(const SectionEntry&, const SectionEntry&) = default;
};

// A title for an entry from UTF-8 (typed in a dialog, given on the command line, read
// from a batch file): entries keep titles in Windows-1252, so the text goes there
// directly, '?' standing for a character that code page lacks. (Through code page 437 it
// would also lose the letters that page lacks, such as the capital A grave.)
std::string entryTitleFromUtf8(std::string_view utf8);

// Section numbers: six digits shown NN NN NN, or an old number of at most five
// characters, with up to two sub-number suffixes.
namespace section_number {

// At most five characters copied with their terminator (a longer text keeps five);
// the sixth character, the byte after it and both suffixes are cleared.
void setShortNumber(SectionDescription& d, std::string_view text);
// Six digits from the plain (exactly six characters, no blank) or spaced form
// "NN NN NN", and at most one suffix after the point. 1 when a suffix was present.
// Characters beyond the end of the text read as zero.
int parseNumber(SectionDescription& d, std::string_view text);
// "NN NN NN", then ".n" for the first suffix and ".m" for the second (the second only
// behind a first); an old number as stored, without suffixes.
std::string formatNumber(const SectionDescription& d);
// The number alone: "NN NN NN" or the stored old number.
std::string formatBaseNumber(const SectionDescription& d);
// Case-insensitive comparison of the two formatted numbers (negative, 0, positive).
int compareFormatted(const SectionDescription& a, const SectionDescription& b);
// The same over numbers already formatted.
int compareFormattedText(std::string_view x, std::string_view y);
// In a header's number item: the position of the section number (after "Section" and
// blanks, skipping words that are not numbers); the end, or a last word of fewer than
// five characters, when there is none.
std::string_view findSectionNumberText(std::string_view numberItem);

}  // namespace section_number

}  // namespace zeq
