// The PC speaker: a square wave from timer channel 2, switched to the speaker through
// the system control port for a number of timer ticks.
#pragma once
#include <cstdint>

namespace cvx {

constexpr uint16_t tone_lowest_frequency = 19;  // lower ones would need a divisor above 16 bits

// Channel 2 divisor for a frequency in hertz: 1193180 / frequency, with frequencies
// below 19 raised to 19 (62798 at 19 Hz, 2711 at 440 Hz).
uint16_t tone_divisor(uint16_t frequency);
// Sounds the speaker at the frequency for duration ticks (delay_ticks rules: 0 or less
// switches it on and straight off again); with abort set a waiting key ends the tone
// and stays waiting. The other bits of port 0x61 are kept as they were.
void sound_tone(uint16_t frequency, int16_t duration, int abort_on_key);

}  // namespace cvx
