#include <gtest/gtest.h>

#include "platform/pc.h"
#include "terminal/terminal_clock.h"

namespace cvx {
namespace {

constexpr int64_t second = 1000000000;

TEST(TerminalClock, CountsTicksAndPhaseFromMidnight) {
  const struct {
    int64_t since_midnight, elapsed;
    uint32_t tick_count;
    uint64_t days;
  } cases[] = {
      {0, 0, 0, 0},
      {0, second, 18, 0},  // 1,193,182 clocks: 18 ticks and a bit
      {0, 10 * second, 182, 0},
      {12 * 3600 * second, 0, 786521, 0},  // noon
      {86399 * second, 0, 1573024, 0},
      {86399 * second, second, 2, 1},  // past the last tick of the day
      {86399 * second, 2 * second, 20, 1},
      {0, 3 * 86400 * second, 8, 3},  // the BIOS day is a little short of 86400 s
  };
  for (const auto& c : cases) {
    TerminalClock clock = start_terminal_clock(c.since_midnight, 5 * second);
    TimerReading r = read_terminal_clock(clock, 5 * second + c.elapsed);
    EXPECT_EQ(r.tick_count, c.tick_count) << c.since_midnight << " + " << c.elapsed;
    EXPECT_EQ(r.days, c.days) << c.since_midnight << " + " << c.elapsed;
    EXPECT_LT(r.phase, 65536u);
  }
}

TEST(TerminalClock, PhaseRunsThroughTheTickInInputClocks) {
  TerminalClock clock = start_terminal_clock(0, 0);
  // 1 ms is 1193 input clocks; a tick is 65536 of them, about 54.9 ms.
  EXPECT_EQ(read_terminal_clock(clock, 1000000).phase, 1193u);
  EXPECT_EQ(read_terminal_clock(clock, 1000000).tick_count, 0u);
  TimerReading later = read_terminal_clock(clock, 55 * 1000000);
  EXPECT_EQ(later.tick_count, 1u);
  EXPECT_EQ(later.phase, 65625u - 65536u);
  // A monotonic reading from before the start (never seen in practice) is the start.
  EXPECT_EQ(read_terminal_clock(clock, -second).tick_count, 0u);
}

// When the next tick comes, to the nanosecond: what the host sleeps until.
TEST(TerminalClock, TheMomentATickComesIsTheFirstThatReadsIt) {
  const int64_t starts[] = {0, 12 * 3600 * second + 123456789, 86399 * second + 900000000};
  for (int64_t since_midnight : starts) {
    TerminalClock clock = start_terminal_clock(since_midnight, 7 * second);
    uint64_t first = read_terminal_clock(clock, 7 * second).ticks;
    for (uint64_t ticks = first + 1; ticks < first + 40; ++ticks) {
      int64_t at = monotonic_ns_at_ticks(clock, ticks);
      EXPECT_EQ(read_terminal_clock(clock, at).ticks, ticks) << since_midnight << " tick " << ticks;
      EXPECT_EQ(read_terminal_clock(clock, at - 1).ticks, ticks - 1) << since_midnight << " tick " << ticks;
    }
    EXPECT_EQ(monotonic_ns_at_ticks(clock, first), 7 * second) << "a tick already come: the start";
  }
  // Three days on, where nanoseconds times input clocks would overflow 64 bits.
  TerminalClock clock = start_terminal_clock(0, 0);
  uint64_t later = 3 * uint64_t{ticks_per_day} + 5;
  EXPECT_EQ(read_terminal_clock(clock, monotonic_ns_at_ticks(clock, later)).ticks, later);
  EXPECT_EQ(read_terminal_clock(clock, monotonic_ns_at_ticks(clock, later)).days, 3u);
}

}  // namespace
}  // namespace cvx
