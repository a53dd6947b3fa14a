#include "store/master_file_description.hpp"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "store/folder_layout.hpp"
#include "store/hdr_utils.hpp"
#include "store/result_codes.hpp"

namespace zeq {

namespace {

constexpr std::size_t kDateTextLength = 15;
constexpr std::size_t kBaseNameOffset = 0;  // of the description's bytes from 160 on
constexpr std::size_t kBaseNameLength = 47;
constexpr int kHeaderLayoutNumber = 1;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Character i of the text, or 0 past its end.
char at(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

// Up to two digits from position i, as a present sub-number; nullopt when no digit is there.
std::optional<std::uint8_t> subNumberAt(std::string_view text, std::size_t i) {
  if (!isDigit(at(text, i))) return std::nullopt;
  unsigned value = static_cast<unsigned>(at(text, i) - '0');
  if (isDigit(at(text, i + 1))) value = value * 10 + static_cast<unsigned>(at(text, i + 1) - '0');
  return static_cast<std::uint8_t>(SectionDescription::kSuffixPresent | value);
}

bool plainForm(std::string_view t) {
  if (t.size() < 6) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (!isDigit(t[i])) return false;
  // Six digits followed by more digits are no six-digit number.
  return !isDigit(at(t, 6));
}

bool spacedForm(std::string_view t) {
  if (t.size() < 8) return false;
  for (std::size_t pair = 0; pair < 3; ++pair) {
    if (!isDigit(t[3 * pair]) || !isDigit(t[3 * pair + 1])) return false;
    if (pair < 2 && isDigit(t[3 * pair + 2])) return false;
  }
  return !isDigit(at(t, 8));
}

std::string fileBaseName(const std::string& path) {
  std::string name = files::fileNameOf(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

std::int32_t sectionClassOf(std::string_view path) {
  const bool master = file_extensions::hasExtension(path, file_extensions::kNativeSection) ||
                      file_extensions::hasExtension(path, file_extensions::kStructuredSection);
  return master ? state::kFromMaster : state::kFromDocument;
}

void setDescriptionDateText(SectionDescription& d, std::string_view text) { d.dateText.assign(text, kDateTextLength); }

void setDescriptionBaseName(SectionDescription& d, const std::string& path) {
  const std::string base = fileBaseName(path);
  std::fill(d.rest.begin() + kBaseNameOffset, d.rest.begin() + kBaseNameOffset + kBaseNameLength + 1, 0);
  std::memcpy(d.rest.data() + kBaseNameOffset, base.data(), std::min(base.size(), kBaseNameLength));
}

void setNumberFromHeaderText(SectionDescription& d, std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t end = 0;
  if (plainForm(text)) {
    section_number::parseNumber(d, text.substr(0, 6));
    end = 6;
  } else if (spacedForm(text)) {
    section_number::parseNumber(d, text.substr(0, 8));
    end = 8;
  } else {
    // Neither form (and every text under six characters): what the store keeps of an old
    // number, its first five characters.
    section_number::setShortNumber(d, text);
    return;
  }
  d.suffix1 = 0;
  d.suffix2 = 0;
  // A character behind the number (the point) brings the first sub-number.
  if (end >= text.size()) return;
  if (auto first = subNumberAt(text, end + 1)) d.suffix1 = *first;
  // The second is read only where the spaced form keeps it: behind a first sub-number of
  // two digits and a point, at characters 13-14.
  if (end == 8 && isDigit(at(text, 9)) && isDigit(at(text, 10)) && at(text, 11) == '.')
    if (auto second = subNumberAt(text, 12)) d.suffix2 = *second;
}

int describeMasterFile(const std::string& path, int language, std::optional<std::string_view> buffer, HDRUtils& h,
                       SectionDescription& d) {
  std::time_t modified{};
  const files::PathKind kind = files::pathKind(path);
  // A file gone between the choice and the addition is no section.
  if (kind == files::PathKind::None || files::fileModificationTime(path, modified) != 0) return rc::kNoSuchFile;
  // A folder, a FIFO or a device is never read as a section.
  if (kind != files::PathKind::RegularFile) return rc::kOpenFailed;

  d.kind = 0;
  d.state = sectionClassOf(path);
  d.source.setLocal(modified);

  h.headerLanguage = language != 0 ? 1 : 0;
  h.layoutNumber = kHeaderLayoutNumber;
  h.resetHeaderGrid();
  const int read = buffer ? h.loadHeader(nullptr, *buffer, formatkind::kOther) : h.loadHeaderFromFile(path);
  if (read == 0) return rc::kHeaderNotDecoded;
  if (h.loaded) {
    setNumberFromHeaderText(d, h.findSectionNumberText());
    setDescriptionDateText(d, h.data.item(6));
    static const ANSI_OEM_Cnvrt convert;
    std::string title = h.data.item(3);
    for (char& c : title) c = convert.toAnsi(c);
    d.setTitle(title);
    // A converted document is native text, whatever its first bytes looked like.
    d.type = buffer ? formatkind::kNative : h.formatKind;
  } else {
    d.type = formatkind::kOther;
  }
  setDescriptionBaseName(d, path);
  return 0;
}

}  // namespace zeq
