#include "terminal/terminal_look.h"

namespace cvx {
namespace {

// PC order: black, blue, green, cyan, red, magenta, brown, light grey.
constexpr int curses_order[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

int terminal_colour_for_pc_colour(uint8_t pc_colour) {
  return curses_order[pc_colour & 7] + ((pc_colour & 8) ? 8 : 0);
}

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

CellLook monochrome_look(uint8_t attribute) {
  CellLook look;
  look.foreground = -1;
  look.background = -1;
  uint8_t fg = attribute & 0x07;
  uint8_t bg = (attribute >> 4) & 0x07;
  look.bold = (attribute & 0x08) != 0;
  if (bg == 0 && fg == 0) {
    look.invisible = true;
    look.bold = false;
  } else if (bg == 7 && fg == 0) {
    look.reverse = true;
  } else if (bg == 0 && fg == 1) {
    look.underline = true;
  }
  return look;
}

}  // namespace cvx
