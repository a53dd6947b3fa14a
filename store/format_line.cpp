#include "store/format_line.hpp"

#include <algorithm>
#include <cstring>

namespace zeq {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kMark = '!';
constexpr std::uint8_t kUnset = 'U';
constexpr std::uint8_t kCR = 0x0D;
constexpr std::uint8_t kLF = 0x0A;
constexpr std::uint8_t kFill = 0xFE;  // what follows the CR of a parsed long line

constexpr std::size_t kFacePos = 62;
constexpr std::size_t kMaxFace = 31;
constexpr std::size_t kShortBytes = 46;           // bytes before CR LF in the short form
constexpr std::size_t kMinLongCR = kFacePos + 1;  // a CR this far in marks the long form

// A value with 32 added, kept inside its byte: a wrapped value could turn into a
// control byte (a CR would cut the line short when it is read back).
std::uint8_t biased(unsigned value) { return static_cast<std::uint8_t>(std::min(value + 32u, 255u)); }

// The value of a printable position; a damaged byte below 32 reads as 0.
std::uint8_t unbiased(std::uint8_t b) { return b >= 32 ? static_cast<std::uint8_t>(b - 32) : 0; }

// Length of the face at 62: up to the first zero or fill byte, at most 31 bytes.
std::size_t faceLength(const std::array<std::uint8_t, FormatLine::kSize>& pos) {
  std::size_t n = 0;
  while (n < kMaxFace && pos[kFacePos + n] != 0 && pos[kFacePos + n] != kFill) ++n;
  return n;
}

}  // namespace

void FormatLine::setDefaults() {
  pos.fill(0);
  pos[0] = 0;
  pos[1] = 3;
  pos[2] = kMark;
  pos[3] = kMark;
  pos[4] = '6';
  pos[5] = kBlank;
  for (std::size_t i = 6; i <= 20; ++i)
    pos[i] = static_cast<std::uint8_t>(std::min<std::size_t>(54 + 5 * (i - 6), 104));
  pos[21] = 'h';
  pos[22] = kMark;
  pos[23] = kUnset;
  pos[24] = kBlank;
  pos[25] = kMark;
  pos[26] = kBlank;
  pos[27] = kMark;
  pos[28] = kBlank;
  pos[29] = '#';
  for (std::size_t i = 30; i <= 60; ++i) pos[i] = kBlank;
  pos[30] = kMark;
  pos[46] = kMark;
  pos[61] = '+';
}

void FormatLine::fromCharFormat(const CharFormat& format) {
  if (!format.isSet()) {
    pos[23] = kUnset;
    return;
  }
  const auto& para = format.para.bytes;

  pos[0] = 0;
  pos[1] = 3;
  const std::uint8_t mark23 = (format.option & 0x40) ? kBlank : kMark;
  pos[2] = mark23;
  pos[3] = mark23;
  pos[4] = '6';
  pos[5] = (format.flags & charflag::kJustify) ? kMark : kBlank;

  // Page width in characters of 1/72 of 660 hundredths, rounded half up.
  const unsigned width = format.effectiveWidth();
  unsigned chars = width * 72 / 660;
  if (width * 72 % 660 >= 330) ++chars;
  pos[21] = biased(chars);

  // Column positions never stand beyond the page width.
  for (std::size_t i = 0; i < 13; ++i) pos[6 + i] = std::min(biased(para[2 + i]), pos[21]);
  pos[19] = pos[18];
  pos[20] = pos[18];

  pos[22] = kMark;
  pos[23] = kMark;
  pos[24] = kBlank;
  pos[25] = kMark;
  pos[26] = kBlank;
  pos[27] = kMark;
  pos[28] = biased(para[0]);
  pos[29] = biased(para[1]);
  for (std::size_t i = 0; i < 13; ++i) {
    pos[30 + i] = static_cast<std::uint8_t>((para[15 + i] & 0x0F) + 32);
    pos[46 + i] = static_cast<std::uint8_t>((para[15 + i] >> 4) + 32);
  }
  pos[43] = kBlank;
  pos[44] = kBlank;
  pos[45] = (format.flags & charflag::kTextSwitch) ? kMark : kBlank;
  pos[59] = kBlank;
  pos[60] = kBlank;
  pos[61] = biased(format.size);

  std::fill(pos.begin() + kFacePos, pos.end(), std::uint8_t{0});
  const std::string_view face = format.face.view();
  std::memcpy(pos.data() + kFacePos, face.data(), std::min(face.size(), kMaxFace));
}

int FormatLine::toCharFormat(CharFormat& format, std::uint16_t editorCharSize) const {
  const unsigned charSize = editorCharSize ? editorCharSize : 66;
  const unsigned width = charSize * unbiased(pos[21]) * 10 / 72;
  // Bit 15 of the width is a flag of its own; arithmetic must not set it.
  format.width = static_cast<std::uint16_t>(std::min(width, 0x7FFFu));

  const bool longForm = !isShort();
  if (longForm) {
    const std::size_t n = faceLength(pos);
    format.face.assign(std::string_view(reinterpret_cast<const char*>(pos.data() + kFacePos), n), kMaxFace);
    format.size = unbiased(pos[61]);
  } else {
    format.face.bytes.fill(0);
    format.size = 0;
  }
  format.option = static_cast<std::uint8_t>(format.option & ~0x40);

  std::uint8_t flags = 0;
  if (pos[5] == kMark) flags = charflag::kJustify;
  if (pos[45] == kMark) flags = static_cast<std::uint8_t>(flags + charflag::kTextSwitch);

  auto& para = format.para.bytes;
  para[0] = unbiased(pos[28]);
  para[1] = unbiased(pos[29]);
  for (std::size_t i = 0; i < 13; ++i) para[2 + i] = unbiased(pos[6 + i]);
  for (std::size_t i = 0; i < 13; ++i) {
    const unsigned low = unbiased(pos[30 + i]) & 0x0F;
    const unsigned high = longForm ? (unbiased(pos[46 + i]) & 0x0F) : 0;
    para[15 + i] = static_cast<std::uint8_t>((high << 4) | low);
  }

  if (isUnset()) {
    format.flags = flags;
    return 0;
  }
  format.flags = static_cast<std::uint8_t>(flags | charflag::kSet);
  return 1;
}

std::size_t FormatLine::parse(std::string_view text) {
  if (!startsWithFormatLine(text)) {
    pos[23] = kUnset;
    return 0;
  }
  const std::size_t have = std::min(kSize, text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto* cr = static_cast<const std::uint8_t*>(std::memchr(bytes, kCR, have));

  if (cr && static_cast<std::size_t>(cr - bytes) >= kMinLongCR) {
    const std::size_t at = static_cast<std::size_t>(cr - bytes);
    // The line claims its CR LF; a text that ends before that holds no format line.
    if (text.size() < at + 2) {
      pos[23] = kUnset;
      return 0;
    }
    std::memcpy(pos.data(), bytes, at);
    std::fill(pos.begin() + static_cast<std::ptrdiff_t>(at), pos.end(), kFill);
    pos[23] = kMark;
    return at + 2;
  }

  if (text.size() < kShortTextLength) {
    pos[23] = kUnset;
    return 0;
  }
  std::memcpy(pos.data(), bytes, kShortBytes);
  std::fill(pos.begin() + kShortBytes, pos.end(), std::uint8_t{0});
  pos[23] = kMark;
  return kShortTextLength;
}

std::string FormatLine::toText() const {
  if (isUnset()) return {};
  std::string out;
  if (isShort()) {
    out.assign(reinterpret_cast<const char*>(pos.data()), kShortBytes);
  } else {
    // Position 62 is written even for an empty face, so that the CR stands at 63 or
    // later and the line reads back as long.
    const std::size_t n = std::max<std::size_t>(faceLength(pos), 1);
    out.assign(reinterpret_cast<const char*>(pos.data()), kFacePos + n);
  }
  out.push_back(static_cast<char>(kCR));
  out.push_back(static_cast<char>(kLF));
  return out;
}

std::string FormatLine::shortLineText() const {
  std::string out(reinterpret_cast<const char*>(pos.data()), kShortTextLength - 2);
  out += "\r\n";
  return out;
}

}  // namespace zeq
