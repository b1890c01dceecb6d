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
      {0x07, 16, 7, 0, false},   // light grey on black
      {0x01, 16, 4, 0, false},   // frames: blue
      {0x08, 16, 8, 0, false},   // shadow: dark grey
      {0x0F, 16, 15, 0, false},  // white
      {0x1F, 16, 15, 4, false},  // white on blue
      {0x4E, 16, 11, 1, false},  // yellow on red
      {0x9F, 16, 15, 12, false}, // bit 7: bright blue background
      {0x0F, 8, 7, 0, true},     // eight colours: bright as bold
      {0x08, 8, 0, 0, true},
      {0x9F, 8, 7, 4, true},     // and bit 7 cannot be shown
      {0x1F, 256, 15, 4, false},
  };
  for (const ColourCase& c : cases) {
    CellLook look = colour_look(c.attribute, c.colours);
    EXPECT_EQ(look.foreground, c.fg) << std::hex << int(c.attribute) << " with " << std::dec << c.colours;
    EXPECT_EQ(look.background, c.bg) << std::hex << int(c.attribute) << " with " << std::dec << c.colours;
    EXPECT_EQ(look.bold, c.bold) << std::hex << int(c.attribute) << " with " << std::dec << c.colours;
    EXPECT_FALSE(look.underline || look.reverse || look.invisible);
  }
}

struct MonoCase {
  uint8_t attribute;
  bool bold, underline, reverse, invisible;
};

TEST(TerminalLook, MonochromeMonitor) {
  const MonoCase cases[] = {
      {0x07, false, false, false, false}, {0x0F, true, false, false, false},  // normal, intense
      {0x01, false, true, false, false},  {0x09, true, true, false, false},   // underline
      {0x70, false, false, true, false},  {0x78, true, false, true, false},   // reverse
      {0x00, false, false, false, true},  {0x08, false, false, false, true},  // blank
      {0x88, false, false, false, true},  {0x1F, true, false, false, false},  // colours as normal
      {0x17, false, false, false, false},
  };
  for (const MonoCase& c : cases) {
    CellLook look = monochrome_look(c.attribute);
    SCOPED_TRACE(testing::Message() << "attribute 0x" << std::hex << int(c.attribute));
    EXPECT_EQ(look.bold, c.bold);
    EXPECT_EQ(look.underline, c.underline);
    EXPECT_EQ(look.reverse, c.reverse);
    EXPECT_EQ(look.invisible, c.invisible);
  }
}

}  // namespace
}  // namespace cvx
