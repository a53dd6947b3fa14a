#include "store/date_stamp.hpp"

#include <cstdio>
#include <cstring>

namespace zeq {

void DateStamp::set(int year, int month, int day, int hour, int minute, int second) {
  // snprintf writes the zero at 10 and at 19 itself.
  char date[16];
  char time[16];
  std::snprintf(date, sizeof date, "%4.4d/%2.2d/%2.2d", year % 10000, month % 100, day % 100);
  std::snprintf(time, sizeof time, "%2.2d:%2.2d:%2.2d", hour % 100, minute % 100, second % 100);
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
