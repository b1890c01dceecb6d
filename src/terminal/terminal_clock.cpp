/*
 * Converts elapsed monotonic nanoseconds into timer clocks, ticks and days, and back again. The
 * wall clock is read once, at the start, to place the run within its local day; each reading then
 * adds monotonic time to that origin, so the times passed in must come from the same monotonic
 * source.
 */
#include "terminal/terminal_clock.h"

#include <ctime>

#include "platform/pc.h"

namespace cvx {
namespace {

// Rounds down, and counts a negative time as zero. Whole seconds are converted apart from the
// rest, so that no product overflows 64 bits.
uint64_t clocks_for_ns(int64_t ns) {
  if (ns < 0) ns = 0;
  auto seconds = static_cast<uint64_t>(ns / ns_per_second);
  auto rest = static_cast<uint64_t>(ns % ns_per_second);
  return seconds * timer_input_hz + rest * timer_input_hz / ns_per_second;
}

}  // namespace

int64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * ns_per_second + now.tv_nsec;
}

TerminalClock start_terminal_clock(int64_t since_midnight_ns, int64_t monotonic_now_ns) {
  TerminalClock clock;
  clock.clocks_at_start = clocks_for_ns(since_midnight_ns);
  clock.monotonic_start_ns = monotonic_now_ns;
  return clock;
}

TerminalClock start_terminal_clock_now() {
  int64_t mono = monotonic_ns();
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  time_t seconds = wall.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  int64_t since_midnight =
      (static_cast<int64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) * ns_per_second + wall.tv_nsec;
  return start_terminal_clock(since_midnight, mono);
}

TimerReading read_terminal_clock(const TerminalClock& clock, int64_t monotonic_now_ns) {
  uint64_t clocks = clock.clocks_at_start + clocks_for_ns(monotonic_now_ns - clock.monotonic_start_ns);
  // A tick is 65,536 clocks: the high bits count ticks, the low 16 are the phase.
  uint64_t ticks = clocks >> 16;
  TimerReading reading;
  reading.tick_count = static_cast<uint32_t>(ticks % ticks_per_day);
  reading.days = ticks / ticks_per_day;
  reading.phase = static_cast<uint32_t>(clocks & 0xFFFF);
  reading.ticks = ticks;
  return reading;
}

int64_t monotonic_ns_at_ticks(const TerminalClock& clock, uint64_t ticks) {
  uint64_t target = ticks << 16;
  if (target <= clock.clocks_at_start) return clock.monotonic_start_ns;
  // The inverse of clocks_for_ns, rounded up, in parts that cannot overflow.
  uint64_t clocks = target - clock.clocks_at_start;
  // Rounding up undoes clocks_for_ns exactly: one clock lasts about 838.1 ns, so it yields 839,
  // which converts back to 1, where 838 would give 0.
  const auto second = static_cast<uint64_t>(ns_per_second);
  uint64_t seconds = clocks / timer_input_hz, rest = clocks % timer_input_hz;
  uint64_t ns = seconds * second + (rest * second + timer_input_hz - 1) / timer_input_hz;
  return clock.monotonic_start_ns + static_cast<int64_t>(ns);
}

}  // namespace cvx
