// Time on the PC timer: delays counted in BIOS ticks (about 18.2 a second) that a
// waiting key may end, and a fine clock of 1/256 tick read from timer channel 0
// together with the tick count, which paces the window animation.
#pragma once
#include <cstdint>

namespace cvx {

constexpr uint32_t fine_day_end = 0x1800AFFF;  // the largest fine time of a day

// Seconds as ticks, seconds x 182 / 10 in 16-bit arithmetic (5 gives 91).
int16_t seconds_to_ticks(int seconds);

uint32_t read_fine_clock();
// start 0: the fine time now; otherwise fine ticks since start, across midnight too.
uint32_t fine_elapsed(uint32_t start);
// Channel 0 in mode 2, where the fine fraction rises once per tick, and back to the
// BIOS's mode 3; the period stays 65536, so the tick rate does not change.
void set_timer_rate_mode();
void set_timer_square_mode();
// Waits for count changes of the tick count; with abort set, a waiting key ends it
// at once and stays waiting.
void delay_ticks(int16_t count, int abort_on_key);

}  // namespace cvx
