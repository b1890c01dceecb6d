// The date and time a message header stores as text, read as a calendar date: the
// date as MM-DD-YY or MM/DD/YY with a real day of that month (years 70 to 99 are
// 1970 to 1999, 00 to 69 are 2000 to 2069), the time as HH:MM, an empty time being
// 00:00. What cannot be read that way has no date.
#pragma once
#include <cstddef>
#include <string>

namespace cvx {

struct StoredDate {
  bool readable = false;
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0;
};

StoredDate read_stored_date(const char* date, std::size_t date_length, const char* time, std::size_t time_length);

// Each written at `at`, which has room for 40 characters; returns the end. An
// unreadable date is 1 January 1970.
// "Sun, 02 Jan 1994 12:00:00 -0000": the zone is unknown.
char* put_rfc5322_date(char* at, const StoredDate& date);
// "Sun Jan  2 12:00:00 1994", as asctime writes it (without its line end).
char* put_asctime_date(char* at, const StoredDate& date);
// "1994-01-02T12:00:00" at `at` (room for 40), only for a readable date; returns its end.
char* put_iso8601_date(char* at, const StoredDate& date);

}  // namespace cvx
