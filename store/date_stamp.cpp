/*
 * Packs a calendar date and time into fixed-width text and turns that text back into a time_t. set
 * does the formatting, and setLocal feeds it from the C library's local time. toLocalTime goes the
 * other way: it takes the two halves through date() and time(), range-checks the numbers and lets
 * mktime convert them.
 */
#include "store/date_stamp.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace zeq {

void DateStamp::set(int year, int month, int day, int hour, int minute, int second) {
  // snprintf writes the zero at 10 and at 19 itself.
  char date[16];
  char time[16];
  // The remainders hold large values to the field widths: year 12026 is stored as 2026.
  std::snprintf(date, sizeof date, "%4.4d/%2.2d/%2.2d", year % 10000, month % 100, day % 100);
  std::snprintf(time, sizeof time, "%2.2d:%2.2d:%2.2d", hour % 100, minute % 100, second % 100);
  // The copies below take 10 and 8 characters without their terminators, so the zeros at 10 and 19
  // come from this fill.
  text.fill(0);
  std::memcpy(text.data(), date, 10);
  std::memcpy(text.data() + 11, time, 8);
}

void DateStamp::setLocal(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) {
    clear();
    return;
  }
  set(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

bool DateStamp::toLocalTime(std::time_t& out) const {
  const std::string dateText(date());
  const std::string timeText(time());
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char end = 0;
  // "%c" catches what follows the third number: the text must end there.
  if (std::sscanf(dateText.c_str(), "%4d/%2d/%2d%c", &y, &mo, &d, &end) != 3) return false;
  if (std::sscanf(timeText.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &end) != 3) return false;
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month test must stand before kDays[mo - 1], which it keeps inside the table. 29 February
  // passes for 2000 but not for 1900.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap)) return false;
  if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // A negative value makes mktime work out itself whether daylight saving time applies.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return false;
  out = t;
  return true;
}

std::string_view DateStamp::date() const {
  const void* nul = std::memchr(text.data(), 0, 11);
  return std::string_view(text.data(), nul ? static_cast<const char*>(nul) - text.data() : 11);
}

std::string_view DateStamp::time() const {
  const char* p = text.data() + 11;
  const void* nul = std::memchr(p, 0, 9);
  return std::string_view(p, nul ? static_cast<const char*>(nul) - p : 9);
}

}  // namespace zeq
