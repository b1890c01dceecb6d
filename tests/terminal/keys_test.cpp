/*
 * Checks how curses key codes and typed Unicode characters become BIOS keyboard entries, 16-bit
 * values with the scan code in the high byte and the character in the low byte. Zero means that
 * the key or character has no entry.
 */
#include <curses.h>
#include <gtest/gtest.h>

#include "terminal/terminal_keys.h"

namespace cvx {
namespace {

// Curses numbers shifted function keys from 13 and Ctrl ones from 25, so KEY_F(22) is Shift-F10.
// The cursor keys carry 0xE0 in the low byte in place of a character.
TEST(TerminalKeys, FunctionAndCursorKeysGetThePcsScanCodes) {
  const struct {
    int key;
    uint16_t entry;
  } cases[] = {
      {KEY_F(1), 0x3B00},      {KEY_F(10), 0x4400}, {KEY_F(11), 0x8500}, {KEY_F(12), 0x8600}, {KEY_F(13), 0x5400},
      {KEY_F(22), 0x5D00},     {KEY_F(24), 0x8800},  // Shift-F1, -F10, -F12
      {KEY_F(25), 0x5E00},     {KEY_F(36), 0x8A00},  // Ctrl-F1, -F12
      {KEY_UP, 0x48E0},        {KEY_DOWN, 0x50E0},  {KEY_LEFT, 0x4BE0},  {KEY_RIGHT, 0x4DE0}, {KEY_HOME, 0x47E0},
      {KEY_END, 0x4FE0},       {KEY_PPAGE, 0x49E0}, {KEY_NPAGE, 0x51E0}, {KEY_IC, 0x52E0},    {KEY_DC, 0x53E0},
      {KEY_BACKSPACE, 0x0E08}, {KEY_ENTER, 0x1C0D}, {KEY_BTAB, 0x0F00},  {KEY_MOUSE, 0},      {KEY_F(37), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bios_entry_for_terminal_key(c.key), c.entry) << "curses key " << c.key;
  }
}

// 'a' and 'A' share scan code 0x1E and differ in the low byte, 0x61 and 0x41. Both 127 and 8 must
// give Backspace, 0x0E08.
TEST(TerminalKeys, TypedCharacters) {
  const struct {
    char32_t ch;
    uint16_t entry;
  } cases[] = {
      {U'a', 0x1E61}, {U'A', 0x1E41}, {U'1', 0x0231}, {U' ', 0x3920}, {U'/', 0x352F},
      {27, 0x011B},   {13, 0x1C0D},   {9, 0x0F09},    {127, 0x0E08},  {8, 0x0E08},  // Esc, Enter, Tab, Backspace
      {1, 0x1E01},                                                                  // Ctrl-A
      {U'é', 0x0082}, {U'░', 0x00B0}, {U'α', 0x00E0},  // code page 437, as typed on the keypad
      {U'€', 0},      {U'☺', 0},                       // nothing to give
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bios_entry_for_terminal_char(c.ch), c.entry) << "character U+" << std::hex << unsigned(c.ch);
  }
}

}  // namespace
}  // namespace cvx
