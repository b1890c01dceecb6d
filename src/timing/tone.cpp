#include "timing/tone.h"

#include "platform/pc.h"
#include "timing/ticks.h"

namespace cvx {
namespace {

// The dividend the tone has always used, a little below the timer's 1193182 Hz.
constexpr uint32_t tone_dividend = 1193180;
constexpr uint8_t channel2_square_wave = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr uint8_t speaker_bits = 0x03;          // gate of channel 2, its output to the speaker

}  // namespace

uint16_t tone_divisor(uint16_t frequency) {
  if (frequency < tone_lowest_frequency) frequency = tone_lowest_frequency;
  return static_cast<uint16_t>(tone_dividend / frequency);
}

void sound_tone(uint16_t frequency, int16_t duration, int abort_on_key) {
  uint16_t divisor = tone_divisor(frequency);
  port_write(port::timer_command, channel2_square_wave);
  port_write(port::timer2, static_cast<uint8_t>(divisor));
  port_write(port::timer2, static_cast<uint8_t>(divisor >> 8));
  port_write(port::system_control, static_cast<uint8_t>(port_read(port::system_control) | speaker_bits));
  delay_ticks(duration, abort_on_key);
  port_write(port::system_control, static_cast<uint8_t>(port_read(port::system_control) & ~speaker_bits));
}

}  // namespace cvx
