/*
 * Turns a record's date and time text into range-checked numbers, then prints them in three
 * layouts. The mail and asctime layouts index the name tables with the month unchecked, so they
 * need a StoredDate that read_stored_date accepted.
 */
#include "export/stored_date.h"

#include <cstdio>

namespace cvx {
namespace {

const char* const weekday_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Two digits at p; -1 when they are not.
int two_digits(const char* p) {
  if (!is_digit(p[0]) || !is_digit(p[1])) return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// 0 is Sunday (Sakamoto's method).
int weekday(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day shifts only the dates after it.
  // 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, remainder 5, Friday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

}  // namespace

StoredDate read_stored_date(const char* date, int date_length, const char* time, int time_length) {
  StoredDate unreadable;
  // The length is tested first, which keeps the indexing inside the text; both separators must
  // match, so 03-01/24 is refused.
  if (date_length != 8 || (date[2] != '-' && date[2] != '/') || date[5] != date[2]) return unreadable;
  int month = two_digits(date), day = two_digits(date + 3), year = two_digits(date + 6);
  // A year of -1 (not digits) must be caught here, before the century is added and makes it 2000 -
  // 1.
  if (month < 1 || month > 12 || year < 0) return unreadable;
  // 70 to 99 become 1970 to 1999, 00 to 69 become 2000 to 2069.
  year += year >= 70 ? 1900 : 2000;
  if (day < 1 || day > days_in_month(year, month)) return unreadable;
  int hour = 0, minute = 0;
  // An empty time means midnight; a malformed one refuses the date too.
  if (time_length != 0) {
    if (time_length != 5 || time[2] != ':') return unreadable;
    hour = two_digits(time);
    minute = two_digits(time + 3);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return unreadable;
  }
  return StoredDate{true, year, month, day, hour, minute};
}

std::string rfc5322_date(const StoredDate& d) {
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:00 -0000", weekday_names[weekday(d.year, d.month, d.day)],
                d.day, month_names[d.month - 1], d.year, d.hour, d.minute);
  return text;
}

std::string asctime_date(const StoredDate& d) {
  char text[40];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:00 %04d", weekday_names[weekday(d.year, d.month, d.day)],
                month_names[d.month - 1], d.day, d.hour, d.minute, d.year);
  return text;
}

std::string iso8601_date(const StoredDate& d) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00", d.year, d.month, d.day, d.hour, d.minute);
  return text;
}

}  // namespace cvx
