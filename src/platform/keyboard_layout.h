// Scan codes of a US keyboard, for turning a typed character into the BIOS entry
// the keyboard interrupt would have stored.
#pragma once
#include <cstdint>

namespace cvx {

// Scan code << 8 | character. Control characters get the scan code of the key typed
// with Ctrl (Enter, Esc, Tab and Backspace their own keys); bytes above 127 arrive as
// if typed with Alt on the numeric keypad, scan code 0.
uint16_t bios_entry_for_char(uint8_t ch);

namespace scan {
constexpr uint8_t esc = 0x01, backspace = 0x0E, tab = 0x0F, enter = 0x1C;
constexpr uint8_t f1 = 0x3B, f10 = 0x44, f11 = 0x85, f12 = 0x86;
constexpr uint8_t home = 0x47, up = 0x48, page_up = 0x49, left = 0x4B, right = 0x4D;
constexpr uint8_t end = 0x4F, down = 0x50, page_down = 0x51, insert = 0x52, del = 0x53;
}  // namespace scan

}  // namespace cvx
