/*
 * Checks the conversions between clock values, day numbers, times of day and the date text. The
 * date comes from the headless host's clock and the time from the tick count, so tests that need
 * both set them separately before the call. Expected times are built from the two tick constants
 * below, whose rounding explains the odd cases at the end of an hour and of the day.
 */
#include "timing/calendar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"

namespace cvx {
namespace {

class CalendarTest : public test::FreshPcTest {
 protected:
  // The tick count as the next reading will find it.
  static void set_ticks(uint32_t ticks) {
    // Starts at the beginning of a tick, so that the count is not about to step on while it is
    // read.
    headless_set_phase(0);
    bda_set32(bda::tick_count, ticks);
  }
  static std::string date_text() {
    char buffer[date_text_size];
    // The filler would show up in the compared text if the terminator were missing.
    std::memset(buffer, 'X', sizeof buffer);
    return format_date_time(buffer);
  }
};

// Ticks in an hour; 24 of them make 1,572,840, which is 200 short of ticks_per_day.
constexpr uint32_t hour = 65535;
// Ticks in a minute; 60 of them make 65,520, which is 15 short of an hour.
constexpr uint32_t minute = 1092;

TEST_F(CalendarTest, BcdDigits) {
  EXPECT_EQ(bcd_to_binary(0x1991), 1991);
  EXPECT_EQ(bcd_to_binary(0x0012), 12);
  EXPECT_EQ(bcd_to_binary(0x0000), 0);
  EXPECT_EQ(bcd_to_binary(0x000A), 10);     // not rejected
  EXPECT_EQ(bcd_to_binary(0xFFFF), 16665);  // ((15 x 10 + 15) x 10 + 15) x 10 + 15
}

TEST_F(CalendarTest, DayNumbersAndWeekdays) {
  // Day 0 is 1 January 1900, a Monday, and weekdays count from Sunday as 0. The date's
  // initialisers run year, day, month.
  struct Case {
    CalendarDate date;
    uint32_t number;
    uint32_t weekday;
  };
  // The cases sit around the ends of February: 1900 has no 29th, so 28 February is day 58 and 1
  // March day 59, while 1992 and 2000 do have one.
  const Case cases[] = {
      {{1900, 1, 1}, 0, 1},      {{1900, 28, 2}, 58, 3},     {{1900, 1, 3}, 59, 4},     {{1901, 1, 1}, 365, 2},
      {{1991, 1, 1}, 33237, 2},  {{1992, 29, 2}, 33661, 6},  {{1992, 1, 3}, 33662, 0},  {{2000, 1, 1}, 36524, 6},
      {{2000, 29, 2}, 36583, 2}, {{2026, 22, 12}, 46376, 2}, {{2100, 28, 2}, 73107, 0},
  };
  for (const Case& c : cases) {
    // The unary plus makes month and day print as numbers even where their type is a character
    // type.
    EXPECT_EQ(day_number(c.date), c.number) << c.date.year << "-" << +c.date.month << "-" << +c.date.day;
    EXPECT_EQ(weekday(c.date), c.weekday) << c.date.year << "-" << +c.date.month << "-" << +c.date.day;
  }
}

TEST_F(CalendarTest, ClockDate) {
  headless_set_date(1991, 1, 1);
  CalendarDate date{0, 0, 0};
  EXPECT_EQ(read_clock_date(&date), 0);
  EXPECT_EQ(date.year, 1991);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 1);

  headless_set_date(2026, 12, 31);
  EXPECT_EQ(read_clock_date(&date), 0);
  EXPECT_EQ(date.year, 2026);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);

  headless_set_clock_stopped();
  EXPECT_EQ(read_clock_date(&date), -1);
}

TEST_F(CalendarTest, TimeOfDayFromTicks) {
  struct Case {
    uint32_t ticks;
    int hours, minutes, seconds;
  };
  // In 13 * hour + 59 * minute + 1091 the remainder is one tick short of a minute, hence second
  // 59. A second is about 18.2 ticks, so 18 left-over ticks are still second 0 and 19 are second
  // 1.
  const Case cases[] = {
      {0, 0, 0, 0},
      {12 * hour + 30 * minute, 12, 30, 0},
      {13 * hour + 59 * minute + 1091, 13, 59, 59},
      {hour - 1, 0, 60, 0},  // the last 15 ticks of each hour make minute 60
      {hour - 15, 0, 60, 0},
      {hour - 16, 0, 59, 59},
      {hour, 1, 0, 0},
      {24 * hour - 1, 23, 60, 0},
      // The last 200 ticks of the day count as hour 24, which is hour 0.
      {24 * hour, 0, 0, 0},
      {24 * hour + 18, 0, 0, 0},
      {24 * hour + 19, 0, 0, 1},
      {ticks_per_day - 1, 0, 0, 10},
  };
  for (const Case& c : cases) {
    set_ticks(c.ticks);
    TimeOfDay t = time_of_day();
    EXPECT_EQ(t.hours, c.hours) << c.ticks;
    EXPECT_EQ(t.minutes, c.minutes) << c.ticks;
    EXPECT_EQ(t.seconds, c.seconds) << c.ticks;
  }
}

TEST_F(CalendarTest, DateText) {
  struct Case {
    // Here the order is year, month, day, as headless_set_date takes them.
    unsigned year, month, day;
    uint32_t ticks;
    const char* text;
  };
  // Hours 0 and 12 both show as 12, a one-digit hour is padded with a space, and minute 60 is
  // shown as 59.
  const Case cases[] = {
      {1991, 1, 1, 9 * hour + 5 * minute, "Tuesday  January 1, 1991  9:05 am"},
      {1991, 1, 1, 0, "Tuesday  January 1, 1991 12:00 am"},
      {1991, 1, 1, 12 * hour + 30 * minute, "Tuesday  January 1, 1991 12:30 pm"},
      {1991, 1, 1, 13 * hour, "Tuesday  January 1, 1991  1:00 pm"},
      {1991, 1, 1, 11 * hour + 59 * minute, "Tuesday  January 1, 1991 11:59 am"},
      {1991, 1, 1, 23 * hour + 59 * minute, "Tuesday  January 1, 1991 11:59 pm"},
      {1991, 1, 1, ticks_per_day - 1, "Tuesday  January 1, 1991 12:00 am"},
      {1991, 1, 1, 2 * hour - 1, "Tuesday  January 1, 1991  1:59 am"},  // minute 60
      {2025, 9, 24, 22 * hour + 7 * minute, "Wednesday  September 24, 2025 10:07 pm"},
  };
  for (const Case& c : cases) {
    headless_set_date(c.year, c.month, c.day);
    set_ticks(c.ticks);
    EXPECT_EQ(date_text(), c.text);
  }
  // The longest weekday and month names with a two-digit day and hour fill the buffer exactly,
  // terminator included.
  EXPECT_EQ(std::strlen("Wednesday  September 24, 2025 10:07 pm") + 1, date_text_size);
}

TEST_F(CalendarTest, AMonthOutsideTheTableShowsAsQuestionMark) {
  headless_set_date(1991, 13, 1);
  set_ticks(9 * hour + 5 * minute);
  std::string text = date_text();
  EXPECT_NE(text.find("  ? 1, 1991  9:05 am"), std::string::npos) << text;

  // A clock that does not answer leaves no date at all.
  headless_set_clock_stopped();
  set_ticks(0);
  text = date_text();
  EXPECT_NE(text.find("  ? 0, 0 12:00 am"), std::string::npos) << text;
  // Which weekday comes out is left open; it only has to be one of the seven names.
  std::string weekday_name = text.substr(0, text.find(' '));
  EXPECT_NE(std::string("Sunday Monday Tuesday Wednesday Thursday Friday Saturday").find(weekday_name),
            std::string::npos)
      << text;
}

TEST_F(CalendarTest, TextIsCutToTheBuffer) {
  headless_set_date(1991, 1, 1);
  set_ticks(0);
  // Two bytes longer than the size passed below, so that a write past the limit would change the X
  // at index 10. Nine characters and the terminator use up the ten allowed.
  char buffer[12];
  std::memset(buffer, 'X', sizeof buffer);
  EXPECT_EQ(format_date_time(buffer, 10), buffer);
  EXPECT_STREQ(buffer, "Tuesday  ");
  EXPECT_EQ(buffer[10], 'X');
}

}  // namespace
}  // namespace cvx
