#include "terminal/terminal_look.h"

namespace cvx {
namespace {

// PC order: black, blue, green, cyan, red, magenta, brown, light grey.
constexpr int curses_order[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How light each PC colour looks (its luma on the colour adapter's palette, 0..255).
constexpr int lightness[16] = {0, 19, 100, 119, 51, 70, 101, 170, 85, 104, 180, 199, 131, 150, 235, 255};

}  // namespace

int terminal_colour_for_pc_colour(uint8_t pc_colour) { return curses_order[pc_colour & 7] + ((pc_colour & 8) ? 8 : 0); }

CellLook colour_look(uint8_t attribute, int colours) {
  CellLook look;
  uint8_t fg = attribute & 0x0F;
  uint8_t bg = static_cast<uint8_t>(attribute >> 4);
  if (colours >= 16) {
    look.foreground = terminal_colour_for_pc_colour(fg);
    look.background = terminal_colour_for_pc_colour(bg);
  } else {
    // Eight colours: intensity as bold, and bit 7 has nothing to show it with.
    look.foreground = curses_order[fg & 7];
    look.background = curses_order[bg & 7];
    look.bold = (fg & 8) != 0;
  }
  return look;
}

CellLook colourless_look(uint8_t attribute) {
  CellLook look;
  look.foreground = -1;
  look.background = -1;
  uint8_t fg = attribute & 0x0F;
  uint8_t bg = static_cast<uint8_t>(attribute >> 4);
  if (fg == bg) {
    look.invisible = true;
    return look;
  }
  // Dark grey is the bright black: dimmer than the normal text, not bolder.
  look.bold = fg > 8;
  look.reverse = lightness[bg] > lightness[fg];
  return look;
}

}  // namespace cvx
