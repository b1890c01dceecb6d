#include "terminal/terminal_keys.h"

#include <curses.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/keyboard_layout.h"

namespace cvx {
namespace {

constexpr uint16_t extended(uint8_t scan_code) { return static_cast<uint16_t>(scan_code << 8); }
// The separate cursor block of an enhanced keyboard marks its keys with 0xE0.
constexpr uint16_t grey(uint8_t scan_code) { return static_cast<uint16_t>(scan_code << 8 | 0xE0); }
constexpr uint16_t typed(uint8_t scan_code, char ch) {
  return static_cast<uint16_t>(scan_code << 8 | static_cast<uint8_t>(ch));
}

struct KeyEntry {
  int key_code;
  uint16_t entry;
};

// Shift with a key of the cursor block gives the same entry as the key alone.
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
    {KEY_SR, grey(scan::up)},
    {KEY_SF, grey(scan::down)},
    {KEY_SLEFT, grey(scan::left)},
    {KEY_SRIGHT, grey(scan::right)},
    {KEY_SHOME, grey(scan::home)},
    {KEY_SEND, grey(scan::end)},
    {KEY_SPREVIOUS, grey(scan::page_up)},
    {KEY_SNEXT, grey(scan::page_down)},
    {KEY_SIC, grey(scan::insert)},
    {KEY_SDC, grey(scan::del)},
    // Where a PC's keyboard has Home and End, terminals that follow the VT220 send
    // its Find and Select.
    {KEY_FIND, grey(scan::home)},
    {KEY_SELECT, grey(scan::end)},
    {KEY_BACKSPACE, typed(scan::backspace, 8)},
    {KEY_ENTER, typed(scan::enter, 13)},
    {KEY_BTAB, extended(scan::tab)},  // Shift-Tab
    // The numeric keypad with Num Lock off.
    {KEY_A1, extended(scan::home)},
    {KEY_A3, extended(scan::page_up)},
    {KEY_B2, extended(0x4C)},  // the middle key
    {KEY_BEG, extended(0x4C)},
    {KEY_C1, extended(scan::end)},
    {KEY_C3, extended(scan::page_down)},
};

// The keypad keys that terminfo names beyond the standard ones.
const struct {
  const char* name;
  uint16_t entry;
} keypad_names[] = {
    {"ka2", extended(scan::up)},    {"kb1", extended(scan::left)}, {"kb3", extended(scan::right)},
    {"kc2", extended(scan::down)},  {"kp5", extended(0x4C)},       {"kpZRO", extended(scan::insert)},
    {"kpDOT", extended(scan::del)}, {"kpADD", typed(0x4E, '+')},   {"kpSUB", typed(0x4A, '-')},
    {"kpMUL", typed(0x37, '*')},    {"kpDIV", typed(0xE0, '/')},   {"kpCMA", typed(0x33, ',')},
};

// The PC's keyboard gives one entry for a key with Shift, Ctrl or Alt held, the first
// of Alt, Ctrl and Shift that is down deciding.
enum class Held { none, shift, ctrl, alt };

// The modifier number of xterm's sequences (and of terminfo's names for them): one
// more than the sum of Shift 1, Alt 2 and Ctrl 4.
Held held_for_modifier(int modifier) {
  int bits = modifier - 1;
  if (bits & 2) return Held::alt;
  if (bits & 4) return Held::ctrl;
  return bits & 1 ? Held::shift : Held::none;
}

// The cursor block as terminfo names its keys with modifiers (kUP5 is Ctrl-Up), and
// the scan codes the enhanced keyboard gives with Ctrl and with Alt.
const struct {
  const char* name;
  uint8_t scan_code, with_ctrl, with_alt;
} cursor_block[] = {
    {"UP", scan::up, 0x8D, 0x98},       {"DN", scan::down, 0x91, 0xA0},       {"LFT", scan::left, 0x73, 0x9B},
    {"RIT", scan::right, 0x74, 0x9D},   {"HOM", scan::home, 0x77, 0x97},      {"END", scan::end, 0x75, 0x9F},
    {"PRV", scan::page_up, 0x84, 0x99}, {"NXT", scan::page_down, 0x76, 0xA1}, {"IC", scan::insert, 0x92, 0xA2},
    {"DC", scan::del, 0x93, 0xA3},
};

uint16_t cursor_block_entry(const char* name) {
  if (name[0] != 'k') return 0;
  for (const auto& key : cursor_block) {
    std::size_t length = std::strlen(key.name);
    if (std::strncmp(name + 1, key.name, length) != 0) continue;
    const char* rest = name + 1 + length;
    // No number is Shift.
    int modifier = 2;
    if (*rest != '\0') {
      if (rest[0] < '2' || rest[0] > '8' || rest[1] != '\0') return 0;
      modifier = rest[0] - '0';
    }
    switch (held_for_modifier(modifier)) {
      case Held::alt:
        return extended(key.with_alt);  // no 0xE0 with Alt
      case Held::ctrl:
        return grey(key.with_ctrl);
      default:
        return grey(key.scan_code);
    }
  }
  return 0;
}

// curses numbers the function keys F1 to F12 with Shift from 13, Ctrl 25, Ctrl-Shift
// 37, Alt 49 and Alt-Shift 61 (up to 63).
uint16_t function_key_entry(int key_code) {
  if (key_code < KEY_F(1) || key_code > KEY_F(63)) return 0;
  int n = key_code - KEY_F(1);
  const Held group_held[] = {Held::none, Held::shift, Held::ctrl, Held::ctrl, Held::alt, Held::alt};
  Held held = group_held[n / 12];
  int f = n % 12;  // F1..F12 as 0..11
  static const uint8_t f1_to_f10[] = {0x3B, 0x54, 0x5E, 0x68};
  static const uint8_t f11[] = {0x85, 0x87, 0x89, 0x8B};
  auto column = static_cast<std::size_t>(held);
  if (f < 10) return extended(static_cast<uint8_t>(f1_to_f10[column] + f));
  return extended(static_cast<uint8_t>(f11[column] + (f - 10)));
}

}  // namespace

uint16_t bios_entry_for_key_name(const char* name) {
  if (name == nullptr) return key_without_character;
  for (const auto& key : keypad_names) {
    if (std::strcmp(name, key.name) == 0) return key.entry;
  }
  uint16_t entry = cursor_block_entry(name);
  return entry != 0 ? entry : key_without_character;
}

uint16_t bios_entry_for_terminal_key(int key_code) {
  // Not keys at all.
  if (key_code == KEY_MOUSE || key_code == KEY_RESIZE) return 0;
#ifdef KEY_EVENT
  if (key_code == KEY_EVENT) return 0;
#endif
  for (const KeyEntry& k : key_table) {
    if (k.key_code == key_code) return k.entry;
  }
  if (uint16_t entry = function_key_entry(key_code); entry != 0) return entry;
  // Keys with modifiers get codes of their own from the terminal's description, which
  // curses names after the capability (kUP5).
  return bios_entry_for_key_name(keyname(key_code));
}

uint16_t bios_entry_for_terminal_char(char32_t ch) {
  // Terminals send DEL or Ctrl-H for the Backspace key.
  if (ch == 127 || ch == 8) return typed(scan::backspace, 8);
  if (ch < 127) return bios_entry_for_char(static_cast<uint8_t>(ch));
  int byte = cp437_upper_byte_for(ch);
  return byte < 0 ? key_without_character : bios_entry_for_char(static_cast<uint8_t>(byte));
}

}  // namespace cvx
