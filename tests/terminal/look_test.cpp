#include <gtest/gtest.h>

#include "terminal/terminal_look.h"

namespace cvx {
namespace {

// Terminal numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
TEST(TerminalLook, PcColoursMapOntoTheTerminalsOrder) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(terminal_colour_for_pc_colour(static_cast<uint8_t>(pc)), expected[pc]) << "PC colour " << pc;
  }
}

struct ColourCase {
  uint8_t attribute;
  int colours;
  int fg, bg;
  bool bold;
};

TEST(TerminalLook, ColourAttributes) {
  const ColourCase cases[] = {
      {0x07, 16, 7, 0, false},                           // light grey on black
      {0x01, 16, 4, 0, false},                           // frames: blue
      {0x08, 16, 8, 0, false},                           // shadow: dark grey
      {0x0F, 16, 15, 0, false},                          // white
      {0x1F, 16, 15, 4, false},                          // white on blue
      {0x4E, 16, 11, 1, false},                          // yellow on red
      {0x9F, 16, 15, 12, false},                         // bit 7: bright blue background
      {0x0F, 8, 7, 0, true},                             // eight colours: bright as bold
      {0x08, 8, 0, 0, true},     {0x9F, 8, 7, 4, true},  // and bit 7 cannot be shown
      {0x1F, 256, 15, 4, false},
  };
  for (const ColourCase& c : cases) {
    CellLook look = colour_look(c.attribute, c.colours);
    EXPECT_EQ(look.foreground, c.fg) << std::hex << int(c.attribute) << " with " << std::dec << c.colours;
    EXPECT_EQ(look.background, c.bg) << std::hex << int(c.attribute) << " with " << std::dec << c.colours;
    EXPECT_EQ(look.bold, c.bold) << std::hex << int(c.attribute) << " with " << std::dec << c.colours;
    EXPECT_FALSE(look.reverse || look.invisible);
  }
}

struct ColourlessCase {
  uint8_t attribute;
  bool bold, reverse, invisible;
};

TEST(TerminalLook, WithoutColourBoldAndReverseStandInNeverUnderline) {
  const ColourlessCase cases[] = {
      {0x07, false, false, false},  // light grey on black: plain
      {0x0F, true, false, false},   // white: bold
      {0x01, false, false, false},  // the frames, blue on black: plain, not underlined
      {0x08, false, false, false},  // the shadow, dark grey: not bold
      {0x1F, true, false, false},   // white on blue: the foreground is the lighter
      {0x70, false, true, false},   // black on light grey: reverse
      {0x4E, true, false, false},   // yellow on red
      {0x17, false, false, false},  // light grey on blue
      {0x71, false, true, false},   // blue on light grey
      {0xF0, false, true, false},   // bit 7: the bright background
      {0x00, false, false, true},   // the same colour on itself shows nothing
      {0x11, false, false, true},
  };
  for (const ColourlessCase& c : cases) {
    CellLook look = colourless_look(c.attribute);
    SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int(c.attribute));
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.reverse, c.reverse);
    EXPECT_EQ(look.invisible, c.invisible);
    EXPECT_EQ(look.foreground, -1);
  }
}

}  // namespace
}  // namespace cvx
