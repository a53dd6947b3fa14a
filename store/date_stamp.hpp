#pragma once
// A 20-byte date and time text: "%4.4d/%2.2d/%2.2d" at 0, zero at 10,
// "%2.2d:%2.2d:%2.2d" at 11, zero at 19. All zero means unset.

#include <array>
#include <ctime>
#include <string_view>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

namespace zeq {

struct DateStamp {
  static constexpr std::size_t kSize = 20;
  std::array<char, kSize> text{};

  DateStamp() = default;
  // Read in place from its 20 bytes.
  explicit DateStamp(const bytes::RecordBytes<kSize>& b) : text(b.chars<0, kSize>()) {}
  explicit DateStamp(bytes::ByteReader& r) : DateStamp(bytes::RecordBytes<kSize>(r)) {}

  bool isSet() const { return text[0] != 0; }
  void clear() { text.fill(0); }
  void set(int year, int month, int day, int hour, int minute, int second);
  // The local date and time of `t`.
  void setLocal(std::time_t t);
  std::string_view date() const;  // "YYYY/MM/DD" or empty
  std::string_view time() const;  // "HH:MM:SS" or empty
  // The local time the stamp names, for a file's times: false, and `out` untouched, when
  // the date or the time does not read as three numbers or names no real day and time
  // (mktime would carry a 13th month into the next year, a 40th day into the next month).
  // Both must read: a good date with an unreadable time is refused, not taken as midnight.
  bool toLocalTime(std::time_t& out) const;

  void read(bytes::ByteReader& r) { *this = DateStamp(r); }
  void write(bytes::ByteWriter& w) const { w.chars(text); }
  friend bool operator==(const DateStamp&, const DateStamp&) = default;
};

}  // namespace zeq
