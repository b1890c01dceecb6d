#include "terminal/terminal_keys.h"

#include <curses.h>

#include "platform/cp437.h"
#include "platform/keyboard_layout.h"

namespace cvx {
namespace {

constexpr uint16_t extended(uint8_t scan_code) { return static_cast<uint16_t>(scan_code << 8); }
// The separate cursor block of an enhanced keyboard marks its keys with 0xE0.
constexpr uint16_t grey(uint8_t scan_code) { return static_cast<uint16_t>(scan_code << 8 | 0xE0); }

struct KeyEntry {
  int key_code;
  uint16_t entry;
};

const KeyEntry key_table[] = {
    {KEY_UP, grey(scan::up)},
    {KEY_DOWN, grey(scan::down)},
    {KEY_LEFT, grey(scan::left)},
    {KEY_RIGHT, grey(scan::right)},
    {KEY_HOME, grey(scan::home)},
    {KEY_END, grey(scan::end)},
    {KEY_PPAGE, grey(scan::page_up)},
    {KEY_NPAGE, grey(scan::page_down)},
    {KEY_IC, grey(scan::insert)},
    {KEY_DC, grey(scan::del)},
    {KEY_BACKSPACE, static_cast<uint16_t>(scan::backspace << 8 | 8)},
    {KEY_ENTER, static_cast<uint16_t>(scan::enter << 8 | 13)},
    {KEY_BTAB, extended(scan::tab)},  // Shift-Tab
    {KEY_B2, extended(0x4C)},         // the keypad's middle key
};

}  // namespace

uint16_t bios_entry_for_terminal_key(int key_code) {
  for (const KeyEntry& k : key_table) {
    if (k.key_code == key_code) return k.entry;
  }
  // Function keys: curses numbers Shift-F1.. from 13 and Ctrl-F1.. from 25.
  if (key_code >= KEY_F(1) && key_code <= KEY_F(36)) {
    int n = key_code - KEY_F(1);  // 0..35
    int group = n / 12;           // plain, Shift, Ctrl
    int f = n % 12;               // F1..F12 as 0..11
    static const uint8_t f1_to_f10[3] = {0x3B, 0x54, 0x5E};
    static const uint8_t f11[3] = {0x85, 0x87, 0x89};
    if (f < 10) return extended(static_cast<uint8_t>(f1_to_f10[group] + f));
    return extended(static_cast<uint8_t>(f11[group] + (f - 10)));
  }
  return 0;
}

uint16_t bios_entry_for_terminal_char(char32_t ch) {
  // Terminals send DEL or Ctrl-H for the Backspace key.
  if (ch == 127 || ch == 8) return static_cast<uint16_t>(scan::backspace << 8 | 8);
  if (ch < 127) return bios_entry_for_char(static_cast<uint8_t>(ch));
  int byte = cp437_upper_byte_for(ch);
  return byte < 0 ? 0 : bios_entry_for_char(static_cast<uint8_t>(byte));
}

}  // namespace cvx
