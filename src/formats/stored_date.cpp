#include "formats/stored_date.h"

#include <cstdint>
#include <cstring>

#include "platform/ascii.h"
#include "timing/calendar.h"

namespace cvx {
namespace {

const char* const weekday_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Two digits at p; -1 when they are not.
int two_digits(const char* p) {
  if (!is_ascii_digit(p[0]) || !is_ascii_digit(p[1])) return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : days[month - 1];
}

// A readable date's years, 1970 to 2069, lie within the calendar's day numbers.
const char* weekday_name(const StoredDate& d) {
  CalendarDate date{static_cast<uint16_t>(d.year), static_cast<uint8_t>(d.day), static_cast<uint8_t>(d.month)};
  return weekday_names[weekday(date)];
}

}  // namespace

StoredDate read_stored_date(const char* date, std::size_t date_length, const char* time, std::size_t time_length) {
  StoredDate unreadable;
  if (date_length != 8 || (date[2] != '-' && date[2] != '/') || date[5] != date[2]) return unreadable;
  int month = two_digits(date), day = two_digits(date + 3), year = two_digits(date + 6);
  if (month < 1 || month > 12 || year < 0) return unreadable;
  year += year >= 70 ? 1900 : 2000;
  if (day < 1 || day > days_in_month(year, month)) return unreadable;
  int hour = 0, minute = 0;
  if (time_length != 0) {
    if (time_length != 5 || time[2] != ':') return unreadable;
    hour = two_digits(time);
    minute = two_digits(time + 3);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return unreadable;
  }
  return StoredDate{true, year, month, day, hour, minute};
}

namespace {

// Two digits of a number below 100, the first a zero (or blank) when it is below 10.
char* put_two(char* at, int value, char pad = '0') {
  at[0] = value >= 10 ? static_cast<char>('0' + value / 10) : pad;
  at[1] = static_cast<char>('0' + value % 10);
  return at + 2;
}

// The four digits of a readable date's year.
char* put_year(char* at, int year) { return put_two(put_two(at, year / 100), year % 100); }

// A literal, without its NUL.
template <std::size_t n>
char* put_text(char* at, const char (&text)[n]) {
  std::memcpy(at, text, n - 1);
  return at + n - 1;
}
// A weekday's or a month's name of three letters.
char* put_name(char* at, const char* name) {
  std::memcpy(at, name, 3);
  return at + 3;
}

char* put_clock(char* at, const StoredDate& d) {
  at = put_two(at, d.hour);
  *at++ = ':';
  at = put_two(at, d.minute);
  return put_text(at, ":00");
}

}  // namespace

// Made by hand: one of each for every message, where printf would cost more than
// the rest of the header.
char* put_rfc5322_date(char* at, const StoredDate& d) {
  at = put_name(at, weekday_name(d));
  at = put_text(at, ", ");
  at = put_two(at, d.day);
  *at++ = ' ';
  at = put_name(at, month_names[d.month - 1]);
  *at++ = ' ';
  at = put_year(at, d.year);
  *at++ = ' ';
  at = put_clock(at, d);
  return put_text(at, " -0000");
}

char* put_asctime_date(char* at, const StoredDate& d) {
  at = put_name(at, weekday_name(d));
  *at++ = ' ';
  at = put_name(at, month_names[d.month - 1]);
  *at++ = ' ';
  at = put_two(at, d.day, ' ');
  *at++ = ' ';
  at = put_clock(at, d);
  *at++ = ' ';
  return put_year(at, d.year);
}

char* put_iso8601_date(char* at, const StoredDate& d) {
  at = put_year(at, d.year);
  *at++ = '-';
  at = put_two(at, d.month);
  *at++ = '-';
  at = put_two(at, d.day);
  *at++ = 'T';
  return put_clock(at, d);
}

}  // namespace cvx
