// How one attribute byte of the colour adapter looks on a terminal: in its colours,
// or without colour (NO_COLOR, or a terminal that has none) in bold and reverse.
#pragma once
#include <cstdint>

namespace cvx {

struct CellLook {
  int foreground = 7;  // terminal colour numbers (curses order), -1 for none
  int background = 0;
  bool bold = false;
  bool reverse = false;
  bool invisible = false;  // shown blank
};

// The terminal's number for a PC colour 0..15 (the PC counts blue as 1, the
// terminal red), for a terminal with 16 colours or more.
int terminal_colour_for_pc_colour(uint8_t pc_colour);

// An attribute on a colour terminal with this many colours (8 or more): bright
// foregrounds and bit 7 as bright colours where there are 16, bold otherwise.
CellLook colour_look(uint8_t attribute, int colours);

// An attribute without colour: bold where the foreground is bright, reverse where
// the background is brighter than the foreground, blank where they are the same
// colour (as they look in colour), never underlined.
CellLook colourless_look(uint8_t attribute);

}  // namespace cvx
