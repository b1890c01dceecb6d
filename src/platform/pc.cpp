#include "platform/pc.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/host.h"

namespace cvx {
namespace {

// Channel 0 of the timer chip as far as the program programs and reads it.
struct TimerChannel0 {
  uint8_t mode = 3;       // the BIOS leaves it in square-wave mode
  int bytes_to_load = 0;  // count bytes still expected after a command
  uint16_t latched = 0;
  int latched_bytes_left = 0;  // 2 after a latch: low byte, then high byte
};

struct PcState {
  uint8_t bda[bda_size];
  uint8_t video[video_memory_size];
  uint16_t signature;
  bool masked;
  TimerChannel0 timer0;
  uint8_t system_control;
  unsigned fail_at;  // allocations left until the failing one; 0: none fails
  unsigned allocations;
};

// The PC just switched on: 80 x 25 colour, enhanced BIOS, page 0 at offset 0, the
// cursor on lines 6 and 7, an empty key buffer in its default place, tick 0, and
// blanks in light grey on black everywhere.
constexpr PcState switched_on() {
  PcState state{};
  auto set16 = [&state](uint16_t offset, uint16_t value) {
    state.bda[offset] = static_cast<uint8_t>(value);
    state.bda[offset + 1] = static_cast<uint8_t>(value >> 8);
  };
  state.signature = enhanced_bios_signature;
  set16(bda::kbd_head, bda::kbd_default_start);
  set16(bda::kbd_tail, bda::kbd_default_start);
  set16(bda::kbd_start, bda::kbd_default_start);
  set16(bda::kbd_end, bda::kbd_default_end);
  set16(bda::columns, 80);
  state.bda[bda::rows_minus_one] = 24;
  set16(bda::page_size, 4096);
  set16(bda::crt_port, crt_port_colour);
  set16(bda::cursor_shape, 0x0607);
  for (std::size_t i = 0; i < video_memory_size; i += 2) {
    state.video[i] = ' ';
    state.video[i + 1] = 7;
  }
  return state;
}

static_assert(std::is_trivially_copyable_v<PcState>, "pc_reset copies the state as bytes");
constexpr PcState fresh_pc = switched_on();
// Constant-initialised, so no static constructor anywhere sees it unset.
constinit PcState pc = fresh_pc;

// The slot after this one in the BIOS keyboard ring, whose end wraps to its start.
uint16_t next_key_slot(uint16_t slot) {
  uint16_t next = static_cast<uint16_t>(slot + 2);
  return next >= bda_get16(bda::kbd_end) ? bda_get16(bda::kbd_start) : next;
}

// The count phase input clocks into the current tick. The count reaches its last
// value as the tick ends, so a reading never sees the reload value of the next
// tick while the tick count still shows the old one.
uint16_t count_for_phase(uint8_t mode, uint32_t phase) {
  phase &= 0xFFFF;
  // Mode 3 counts down by two and runs through its period twice per tick.
  if (mode == 3) return static_cast<uint16_t>(65535 - 2 * (phase % 32768));
  return static_cast<uint16_t>(65535 - phase);
}

}  // namespace

uint8_t bda_get8(uint16_t offset) { return offset < bda_size ? pc.bda[offset] : 0; }
uint16_t bda_get16(uint16_t offset) {
  return static_cast<uint16_t>(bda_get8(offset) | bda_get8(static_cast<uint16_t>(offset + 1)) << 8);
}
uint32_t bda_get32(uint16_t offset) {
  return bda_get16(offset) | static_cast<uint32_t>(bda_get16(static_cast<uint16_t>(offset + 2))) << 16;
}
void bda_set8(uint16_t offset, uint8_t value) {
  if (offset < bda_size) pc.bda[offset] = value;
}
void bda_set16(uint16_t offset, uint16_t value) {
  bda_set8(offset, static_cast<uint8_t>(value));
  bda_set8(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}
void bda_set32(uint16_t offset, uint32_t value) {
  bda_set16(offset, static_cast<uint16_t>(value));
  bda_set16(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
}

uint8_t* video_memory() { return pc.video; }
uint16_t video_segment() { return bda_get16(bda::crt_port) == crt_port_mono ? 0xB000 : 0xB800; }
uint16_t video_bios_signature_word() { return pc.signature; }
void set_video_bios_signature_word(uint16_t word) { pc.signature = word; }

void video_set_cursor_shape(uint16_t shape) { bda_set16(bda::cursor_shape, shape); }

void video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column) {
  if (page > 7) return;
  uint16_t at = static_cast<uint16_t>(bda::cursor_pos + 2 * page);
  bda_set8(at, column);
  bda_set8(static_cast<uint16_t>(at + 1), row);
}

uint16_t video_read_cell_at_cursor(uint8_t page) {
  if (page > 7) return 0;
  uint16_t at = static_cast<uint16_t>(bda::cursor_pos + 2 * page);
  uint32_t cell =
      static_cast<uint32_t>(bda_get8(static_cast<uint16_t>(at + 1))) * bda_get16(bda::columns) + bda_get8(at);
  uint32_t offset = static_cast<uint32_t>(page) * bda_get16(bda::page_size) + cell * 2;
  if (offset + 1 >= video_memory_size) return 0;
  return static_cast<uint16_t>(pc.video[offset] | pc.video[offset + 1] << 8);
}

bool keyboard_check(uint16_t* entry) {
  host().keyboard_service();
  uint16_t head = bda_get16(bda::kbd_head);
  if (head == bda_get16(bda::kbd_tail)) return false;
  if (entry) *entry = bda_get16(head);
  return true;
}

uint16_t keyboard_read() {
  uint16_t entry = 0;
  while (!keyboard_check(&entry)) {
  }
  bda_set16(bda::kbd_head, next_key_slot(bda_get16(bda::kbd_head)));
  return entry;
}

bool bios_store_key(uint16_t entry) {
  uint16_t tail = bda_get16(bda::kbd_tail);
  uint16_t next = next_key_slot(tail);
  if (next == bda_get16(bda::kbd_head)) return false;
  bda_set16(tail, entry);
  bda_set16(bda::kbd_tail, next);
  return true;
}

uint32_t read_tick_count() {
  if (!pc.masked) host().clock_read();
  return bda_get32(bda::tick_count);
}

void port_write(uint16_t port_number, uint8_t value) {
  TimerChannel0& t = pc.timer0;
  switch (port_number) {
    case port::timer_command:
      if ((value & 0xC0) == 0x00) {  // channel 0
        if ((value & 0x30) == 0x00) {
          t.latched = count_for_phase(t.mode, host().timer_phase());
          t.latched_bytes_left = 2;
        } else {
          t.mode = static_cast<uint8_t>((value >> 1) & 7);
          if (t.mode > 5) t.mode = static_cast<uint8_t>(t.mode - 4);  // 6 and 7 are 2 and 3
          t.bytes_to_load = (value & 0x30) == 0x30 ? 2 : 1;
        }
      }
      break;
    case port::timer0:
      if (t.bytes_to_load > 0) --t.bytes_to_load;
      break;
    case port::system_control: {
      bool was_on = (pc.system_control & 3) == 3;
      pc.system_control = value;
      bool is_on = (value & 3) == 3;
      if (was_on != is_on) host().speaker(is_on);
      break;
    }
    default:
      break;
  }
  host().port_written(port_number, value);
}

uint8_t port_read(uint16_t port_number) {
  TimerChannel0& t = pc.timer0;
  if (port_number == port::timer0) {
    uint16_t count = t.latched_bytes_left > 0 ? t.latched : count_for_phase(t.mode, host().timer_phase());
    bool low = t.latched_bytes_left != 1;
    if (t.latched_bytes_left > 0) --t.latched_bytes_left;
    return static_cast<uint8_t>(low ? count : count >> 8);
  }
  if (port_number == port::system_control) return pc.system_control;
  return 0xFF;
}

void interrupts_mask() {
  if (pc.masked) return;
  host().interrupts_masked();
  pc.masked = true;
}

void interrupts_unmask() {
  if (!pc.masked) return;
  pc.masked = false;
  host().interrupts_unmasked();
}

bool interrupts_are_masked() { return pc.masked; }

bool rtc_read_date(uint8_t* century, uint8_t* year, uint8_t* month, uint8_t* day) {
  return host().real_time_clock(century, year, month, day);
}

void* pc_alloc(std::size_t bytes) {
  ++pc.allocations;
  if (pc.fail_at > 0 && --pc.fail_at == 0) return nullptr;
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void pc_free(void* block) { std::free(block); }

void fail_allocation_number(unsigned n) { pc.fail_at = n; }
unsigned allocations_made() { return pc.allocations; }

void pc_set_text_mode(uint16_t columns, uint16_t rows, bool colour, bool enhanced_bios) {
  bda_set16(bda::columns, columns);
  bda_set16(bda::page_size, static_cast<uint16_t>(columns * rows * 2));
  bda_set16(bda::crt_port, colour ? crt_port_colour : crt_port_mono);
  set_video_bios_signature_word(enhanced_bios ? enhanced_bios_signature : 0);
  if (enhanced_bios) bda_set8(bda::rows_minus_one, static_cast<uint8_t>(rows - 1));
}

// Copied as bytes: assigned from the constant, the copy is spelt out by GCC as a
// run of stores across the 32 KiB state, which took it 25 s to optimise at -O2.
void pc_reset() { std::memcpy(&pc, &fresh_pc, sizeof pc); }

}  // namespace cvx
