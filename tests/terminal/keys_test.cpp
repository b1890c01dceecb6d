#include <curses.h>
#include <gtest/gtest.h>

#include "terminal/terminal_keys.h"

namespace cvx {
namespace {

TEST(TerminalKeys, FunctionAndCursorKeysGetThePcsScanCodes) {
  const struct {
    int key;
    uint16_t entry;
  } cases[] = {
      {KEY_F(1), 0x3B00},
      {KEY_F(10), 0x4400},
      {KEY_F(11), 0x8500},
      {KEY_F(12), 0x8600},  // F1, F10, F11, F12
      {KEY_F(13), 0x5400},
      {KEY_F(22), 0x5D00},
      {KEY_F(24), 0x8800},  // Shift-F1, -F10, -F12
      {KEY_F(25), 0x5E00},
      {KEY_F(36), 0x8A00},  // Ctrl-F1, -F12
      {KEY_F(37), 0x5E00},
      {KEY_F(48), 0x8A00},  // Ctrl-Shift: Ctrl
      {KEY_F(49), 0x6800},
      {KEY_F(58), 0x7100},
      {KEY_F(59), 0x8B00},
      {KEY_F(60), 0x8C00},  // Alt-F1, -F10..F12
      {KEY_F(61), 0x6800},
      {KEY_F(63), 0x6A00},  // Alt-Shift: Alt
      {KEY_UP, 0x48E0},
      {KEY_DOWN, 0x50E0},
      {KEY_LEFT, 0x4BE0},
      {KEY_RIGHT, 0x4DE0},
      {KEY_HOME, 0x47E0},
      {KEY_END, 0x4FE0},
      {KEY_PPAGE, 0x49E0},
      {KEY_NPAGE, 0x51E0},
      {KEY_IC, 0x52E0},
      {KEY_DC, 0x53E0},
      // With Shift, the same as without.
      {KEY_SR, 0x48E0},
      {KEY_SF, 0x50E0},
      {KEY_SLEFT, 0x4BE0},
      {KEY_SRIGHT, 0x4DE0},
      {KEY_SHOME, 0x47E0},
      {KEY_SEND, 0x4FE0},
      {KEY_SPREVIOUS, 0x49E0},
      {KEY_SNEXT, 0x51E0},
      {KEY_SIC, 0x52E0},
      {KEY_SDC, 0x53E0},
      {KEY_FIND, 0x47E0},
      {KEY_SELECT, 0x4FE0},  // VT220 Home, End
      {KEY_A1, 0x4700},
      {KEY_A3, 0x4900},
      {KEY_B2, 0x4C00},
      {KEY_C1, 0x4F00},
      {KEY_C3, 0x5100},
      {KEY_BACKSPACE, 0x0E08},
      {KEY_ENTER, 0x1C0D},
      {KEY_BTAB, 0x0F00},
      // Keys the PC lacks end a wait and type nothing; mouse events and resizes are
      // no keys.
      {KEY_HELP, 0xFF00},
      {KEY_F(64), 0xFF00},
      {KEY_MOUSE, 0},
      {KEY_RESIZE, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bios_entry_for_terminal_key(c.key), c.entry) << "curses key " << c.key;
  }
}

// The names curses gives the keys of a terminal's description: xterm's modifier
// numbers, 2 Shift, 3 Alt, 4 Alt-Shift, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt, 8 all three.
TEST(TerminalKeys, ModifiedKeysByTheirCapabilityNames) {
  const struct {
    const char* name;
    uint16_t entry;
  } cases[] = {
      {"kUP", 0x48E0},
      {"kUP3", 0x9800},
      {"kUP4", 0x9800},
      {"kUP5", 0x8DE0},
      {"kUP6", 0x8DE0},
      {"kUP7", 0x9800},
      {"kUP8", 0x9800},
      {"kDN", 0x50E0},
      {"kDN3", 0xA000},
      {"kDN5", 0x91E0},
      {"kLFT", 0x4BE0},
      {"kLFT3", 0x9B00},
      {"kLFT5", 0x73E0},
      {"kRIT", 0x4DE0},
      {"kRIT3", 0x9D00},
      {"kRIT5", 0x74E0},
      {"kHOM", 0x47E0},
      {"kHOM3", 0x9700},
      {"kHOM5", 0x77E0},
      {"kEND", 0x4FE0},
      {"kEND3", 0x9F00},
      {"kEND5", 0x75E0},
      {"kPRV", 0x49E0},
      {"kPRV3", 0x9900},
      {"kPRV5", 0x84E0},
      {"kNXT", 0x51E0},
      {"kNXT3", 0xA100},
      {"kNXT5", 0x76E0},
      {"kIC", 0x52E0},
      {"kIC3", 0xA200},
      {"kIC5", 0x92E0},
      {"kDC", 0x53E0},
      {"kDC3", 0xA300},
      {"kDC5", 0x93E0},
      // The keypad beyond the standard keys.
      {"ka2", 0x4800},
      {"kp5", 0x4C00},
      {"kpZRO", 0x5200},
      {"kpADD", 0x4E2B},
      {"kpSUB", 0x4A2D},
      {"kpMUL", 0x372A},
      {"kpDIV", 0xE02F},
      // Anything else is a key the PC lacks.
      {"kUP9", 0xFF00},
      {"kUP55", 0xFF00},
      {"kUP1", 0xFF00},
      {"kUPX", 0xFF00},
      {"kBEG3", 0xFF00},
      {"KEY_DL", 0xFF00},
      {nullptr, 0xFF00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bios_entry_for_key_name(c.name), c.entry) << (c.name ? c.name : "no name");
  }
}

TEST(TerminalKeys, TypedCharacters) {
  const struct {
    char32_t ch;
    uint16_t entry;
  } cases[] = {
      {U'a', 0x1E61},
      {U'A', 0x1E41},
      {U'1', 0x0231},
      {U' ', 0x3920},
      {U'/', 0x352F},
      {27, 0x011B},
      {13, 0x1C0D},
      {9, 0x0F09},
      {127, 0x0E08},
      {8, 0x0E08},  // Esc, Enter, Tab, Backspace
      {1, 0x1E01},
      {0, 0x0300},  // Ctrl-A, Ctrl-Space
      {U'é', 0x0082},
      {U'░', 0x00B0},
      {U'α', 0x00E0},  // code page 437, as typed on the keypad
      // Nothing code page 437 can show: a key that types nothing.
      {U'€', 0xFF00},
      {U'中', 0xFF00},
      {U'☺', 0xFF00},
      {0x85, 0xFF00},
      {0x1F600, 0xFF00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bios_entry_for_terminal_char(c.ch), c.entry) << "character U+" << std::hex << unsigned(c.ch);
  }
}

}  // namespace
}  // namespace cvx
