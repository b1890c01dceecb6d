// The PC as the program sees it: the BIOS data area, video memory, the video and
// keyboard BIOS services, the timer and speaker ports, interrupt masking and the one
// allocation that may fail. A Host (host.h) stands behind it and plays the hardware.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cvx {

// Offsets of the fields in the BIOS data area (segment 0x40).
namespace bda {
constexpr uint16_t kbd_head = 0x1A;  // word: slot of the oldest waiting key
constexpr uint16_t kbd_tail = 0x1C;  // word: slot the next key goes into
constexpr uint16_t kbd_default_start = 0x1E;
constexpr uint16_t kbd_default_end = 0x3E;
constexpr uint16_t columns = 0x4A;         // word: text columns
constexpr uint16_t page_size = 0x4C;       // word: bytes in one video page
constexpr uint16_t page_offset = 0x4E;     // word: offset of the displayed page
constexpr uint16_t cursor_pos = 0x50;      // 8 pages x (column byte, row byte)
constexpr uint16_t cursor_shape = 0x60;    // word: start line high, end line low
constexpr uint16_t active_page = 0x62;     // byte
constexpr uint16_t crt_port = 0x63;        // word: 0x3B4 mono, 0x3D4 colour
constexpr uint16_t tick_count = 0x6C;      // dword
constexpr uint16_t midnight_flag = 0x70;   // byte
constexpr uint16_t kbd_start = 0x80;       // word: start of the key buffer area
constexpr uint16_t kbd_end = 0x82;         // word: one past its last slot
constexpr uint16_t rows_minus_one = 0x84;  // byte, kept by an enhanced BIOS
}  // namespace bda

constexpr std::size_t bda_size = 0x100;
constexpr std::size_t video_memory_size = 0x8000;
constexpr uint16_t enhanced_bios_signature = 0x4249;  // "IB" at C000:001E
constexpr uint16_t crt_port_mono = 0x3B4;
constexpr uint16_t crt_port_colour = 0x3D4;
constexpr uint32_t ticks_per_day = 0x1800B0;
constexpr uint32_t timer_input_hz = 1193182;

// Timer and speaker ports.
namespace port {
constexpr uint16_t timer0 = 0x40;
constexpr uint16_t timer2 = 0x42;
constexpr uint16_t timer_command = 0x43;
constexpr uint16_t system_control = 0x61;
}  // namespace port

// BIOS data area access, little-endian as on the PC. Offsets past the area read 0
// and are not written.
uint8_t bda_get8(uint16_t offset);
uint16_t bda_get16(uint16_t offset);
uint32_t bda_get32(uint16_t offset);
void bda_set8(uint16_t offset, uint8_t value);
void bda_set16(uint16_t offset, uint16_t value);
void bda_set32(uint16_t offset, uint32_t value);

// Video memory: 32 KiB of character/attribute bytes at the segment below.
uint8_t* video_memory();
uint16_t video_segment();  // 0xB000 when the CRT port is 0x3B4, else 0xB800
uint16_t video_bios_signature_word();
void set_video_bios_signature_word(uint16_t word);

// Video BIOS services (interrupt 10h).
void video_set_cursor_shape(uint16_t shape);                                // 01h
void video_set_cursor_position(uint8_t page, uint8_t row, uint8_t column);  // 02h
uint16_t video_read_cell_at_cursor(uint8_t page);                           // 08h: attr << 8 | char

// Keyboard BIOS services (interrupt 16h). An entry is scan code << 8 | character.
bool keyboard_check(uint16_t* entry);  // function 1: is a key waiting (left in place)
uint16_t keyboard_read();              // function 0: remove the oldest key, waiting for one

// What the keyboard interrupt does with a key: one entry at the tail of the BIOS
// buffer, or nothing (false) when the buffer is full.
bool bios_store_key(uint16_t entry);

// The tick count (the BIOS data area's doubleword) as the program reads it: the host
// brings it up to date first (unless interrupts are masked, when it stands still).
uint32_t read_tick_count();

// I/O ports: the timer chip (channels 0 and 2) and the system control port.
void port_write(uint16_t port_number, uint8_t value);
uint8_t port_read(uint16_t port_number);

void interrupts_mask();
void interrupts_unmask();
bool interrupts_are_masked();

// Real-time clock service (interrupt 1Ah, function 4): century, year, month, day as
// BCD bytes; false when the clock is not running.
bool rtc_read_date(uint8_t* century, uint8_t* year, uint8_t* month, uint8_t* day);
// The BCD byte of 0..99 (of its last two digits), for a host answering that service.
constexpr uint8_t bcd_byte(unsigned value) { return static_cast<uint8_t>((value / 10 % 10) << 4 | value % 10); }

// Every allocation that may fail goes through here, so a test can make one fail.
void* pc_alloc(std::size_t bytes);
void pc_free(void* block);
// The n-th allocation from now fails (1 = the next one); 0 switches this off.
void fail_allocation_number(unsigned n);
unsigned allocations_made();

// What setting a text mode leaves in the BIOS data area: columns, page size, colour
// or monochrome adapter, and with an enhanced BIOS the row byte (without one the row
// byte stays as it is and the program reads 25 rows).
void pc_set_text_mode(uint16_t columns, uint16_t rows, bool colour = true, bool enhanced_bios = true);

// Back to a PC just switched on (80 x 25 colour, enhanced BIOS, page 0 at offset 0,
// empty key buffer, tick 0). The files this run has read (files_read.h) belong to
// the run, not to the PC, and are kept: forget_files_read() starts them afresh.
void pc_reset();

}  // namespace cvx
