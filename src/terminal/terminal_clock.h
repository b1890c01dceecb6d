// The PC's timer on a host clock: input clocks of the 1,193,182 Hz timer counted from
// the local midnight before the run began, moved on by a monotonic clock so that a
// step of the wall clock does not disturb a run.
#pragma once
#include <cstdint>

namespace cvx {

struct TimerReading {
  uint32_t tick_count;  // ticks since midnight, 0 .. 0x1800AF
  uint32_t phase;       // input clocks within the current tick, 0 .. 65535
  uint64_t days;        // midnights passed since the run began
  uint64_t ticks;       // ticks since the midnight before the run began, days included
};

struct TerminalClock {
  uint64_t clocks_at_start = 0;  // input clocks from local midnight to the start
  int64_t monotonic_start_ns = 0;
};

// The host's clocks count nanoseconds.
constexpr int64_t ns_per_second = 1000000000;

int64_t monotonic_ns();

// Starts the clock at this many nanoseconds after local midnight.
TerminalClock start_terminal_clock(int64_t since_midnight_ns, int64_t monotonic_now_ns);
// Starts it from the host's local time now.
TerminalClock start_terminal_clock_now();

// The timer as it stands at a monotonic time.
TimerReading read_terminal_clock(const TerminalClock& clock, int64_t monotonic_now_ns);
// The first monotonic time at which the reading's `ticks` reach this many (the start
// itself for a count already reached when the clock started).
int64_t monotonic_ns_at_ticks(const TerminalClock& clock, uint64_t ticks);

}  // namespace cvx
