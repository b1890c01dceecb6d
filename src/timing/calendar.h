// Calendar and clock: the date from the real-time clock, the time of day from the BIOS
// tick count, day numbers counted from 1 January 1900 and a one-line date text.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cvx {

struct CalendarDate {
  uint16_t year;  // full year, such as 1991
  uint8_t day;    // 1..31
  uint8_t month;  // 1 (January)..12
};

struct TimeOfDay {
  uint8_t hours;     // 0..23
  uint8_t minutes;   // 0..59, but 60 in the last 15 ticks of each 65535-tick hour
  uint16_t seconds;  // 0..59
};

// Room for the longest date text of a valid date (38 characters) and its NUL.
constexpr std::size_t date_text_size = 39;

// Four BCD digits as a binary number; digits above 9 count as 10..15 (0x1991 is 1991).
uint16_t bcd_to_binary(uint16_t bcd);
// The date from the real-time clock: 0, or -1 when the clock is not running (the date
// is then left as it was).
int read_clock_date(CalendarDate* date);
// The time of day from the tick count, taking 65535 ticks an hour, 1092 a minute and
// 18.2 a second.
TimeOfDay time_of_day();
// Days since 1 January 1900 (day 0, a Monday); right up to 28 February 2100.
uint32_t day_number(CalendarDate date);
// 0 (Sunday)..6 (Saturday).
uint32_t weekday(CalendarDate date);
// "Tuesday  January 1, 1991  9:05 am": weekday, date and 12-hour time now. A month the
// clock cannot have shows as "?"; the text is cut to fit size bytes with its NUL.
// Returns the buffer.
char* format_date_time(char* buffer, std::size_t size = date_text_size);

}  // namespace cvx
