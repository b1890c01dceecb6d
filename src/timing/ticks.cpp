/*
 * Delays poll the BIOS tick count; the fine clock appends channel 0's inverted high byte to it.
 * Interrupts stay masked around each multi-step timer access.
 */
#include "timing/ticks.h"

#include "platform/keyboard.h"
#include "platform/pc.h"

namespace cvx {
namespace {

void program_channel0(uint8_t command) {
  interrupts_mask();
  port_write(port::timer_command, command);
  port_write(port::timer0, 0x00);
  port_write(port::timer0, 0x00);
  interrupts_unmask();
}

}  // namespace

// Holds up to 180 seconds: 180 x 182 is 32760, while 181 passes the 16-bit limit.
int16_t seconds_to_ticks(int seconds) { return static_cast<int16_t>(static_cast<int16_t>(seconds * 182) / 10); }

uint32_t read_fine_clock() {
  interrupts_mask();
  // Latches the count, so both bytes belong to one moment.
  port_write(port::timer_command, 0x00);
  port_read(port::timer0);  // low byte, not needed
  uint8_t high = port_read(port::timer0);
  uint32_t ticks = bda_get8(bda::tick_count) | bda_get8(bda::tick_count + 1) << 8 |
                   static_cast<uint32_t>(bda_get8(bda::tick_count + 2)) << 16;
  interrupts_unmask();
  // The counter runs down; inverting makes the fraction rise, from 0 at high 0xFF.
  return ticks << 8 | static_cast<uint8_t>(255 - high);
}

uint32_t fine_elapsed(uint32_t start) {
  uint32_t now = read_fine_clock();
  if (start == 0) return now;
  if (now >= start) return now - start;
  return now + fine_day_end - start;
}

void set_timer_rate_mode() { program_channel0(0x34); }

void set_timer_square_mode() { program_channel0(0x36); }

void delay_ticks(int16_t count, int abort_on_key) {
  int16_t changes = 0;
  uint32_t prev = read_tick_count();
  while (changes < count) {
    uint32_t now = read_tick_count();
    // Counting changes, not a difference, lets the wait cross the midnight reset.
    if (now != prev) {
      ++changes;
      prev = now;
    }
    if (abort_on_key && peek_key() != 0) return;
  }
}

}  // namespace cvx
