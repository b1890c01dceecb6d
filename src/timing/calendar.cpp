#include "timing/calendar.h"

#include <cstdio>

#include "platform/pc.h"

namespace cvx {
namespace {

constexpr uint32_t ticks_per_hour = 65535;
constexpr uint32_t ticks_per_minute = 1092;

const char* const weekday_names[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const month_names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// A clock that does not answer leaves the date undefined: never index past a table.
const char* weekday_name(uint32_t wd) { return wd < 7 ? weekday_names[wd] : "?"; }
const char* month_name(unsigned month) { return month >= 1 && month <= 12 ? month_names[month - 1] : "?"; }

}  // namespace

uint16_t bcd_to_binary(uint16_t bcd) {
  unsigned value = 0;
  for (int shift = 12; shift >= 0; shift -= 4) value = value * 10 + ((bcd >> shift) & 0xF);
  return static_cast<uint16_t>(value);
}

int read_clock_date(CalendarDate* date) {
  uint8_t century = 0, year = 0, month = 0, day = 0;
  if (!rtc_read_date(&century, &year, &month, &day)) return -1;
  if (!date) return 0;
  date->year = bcd_to_binary(static_cast<uint16_t>(century << 8 | year));
  date->month = static_cast<uint8_t>(bcd_to_binary(month));
  date->day = static_cast<uint8_t>(bcd_to_binary(day));
  return 0;
}

TimeOfDay time_of_day() {
  uint32_t t = read_tick_count();
  uint32_t hours = t / ticks_per_hour;
  uint32_t r = t - hours * ticks_per_hour;
  // The last 200 ticks of the day make an hour 24: they belong to hour 0.
  if (hours > 23) hours -= 24;
  TimeOfDay time;
  time.hours = static_cast<uint8_t>(hours);
  time.minutes = static_cast<uint8_t>(r / ticks_per_minute);
  time.seconds = static_cast<uint16_t>(r % ticks_per_minute * 10 / 182);
  return time;
}

uint32_t day_number(CalendarDate date) {
  uint32_t day = date.day;
  // The formula counts 1900 as a leap year; its first two months are counted directly.
  if (date.year == 1900 && date.month <= 2) return date.month == 1 ? day - 1 : day + 30;
  uint32_t m, y;
  if (date.month > 2) {
    m = date.month - 3u;
    y = date.year;
  } else {
    m = date.month + 9u;
    y = date.year - 1u;
  }
  y -= 1900;
  return y * 1461 / 4 + (m * 153 + 2) / 5 + day + 58;
}

uint32_t weekday(CalendarDate date) { return (day_number(date) + 1) % 7; }

char* format_date_time(char* buffer, std::size_t size) {
  if (!buffer || size == 0) return buffer;
  // Whether the clock answered is not looked at; a silent one gives month 0 and "?".
  CalendarDate date{0, 0, 0};
  read_clock_date(&date);
  TimeOfDay time = time_of_day();
  unsigned hours = time.hours;
  // Minute 60 only happens in the last 15 ticks of a 65535-tick hour.
  unsigned minutes = time.minutes > 59 ? 59u : time.minutes;
  const char* suffix = "am";
  if (hours >= 12) {
    suffix = "pm";
    hours -= 12;
  }
  if (hours == 0) hours = 12;
  std::snprintf(buffer, size, "%s  %s %d, %d %2u:%02u %s", weekday_name(weekday(date)), month_name(date.month),
                static_cast<int>(date.day), static_cast<int>(date.year), hours, minutes, suffix);
  return buffer;
}

}  // namespace cvx
