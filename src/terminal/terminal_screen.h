// The terminal as the PC's display and keyboard, through curses: video memory shown
// cell by cell through code page 437, the BIOS cursor, and keys read as BIOS entries.
#pragma once
#include <cstdint>
#include <string>

namespace cvx {

struct TerminalGeometry {
  int columns = 80;
  int rows = 25;
};

// The smallest terminal that holds every box of the program and the progress window
// with their shadows: the general help is 74 x 19 and its shadow takes a row more;
// the progress window with its shadow reaches column 77 and row 18. The columns are
// an 80-column text mode's: the boxes alone would do with 77, but no PC text mode
// lay between 40 and 80 columns.
constexpr int full_screen_columns = 80, full_screen_rows = 20;

// Starts curses on standard input and output and sets up the alternate screen.
// 0, or -1 with a one-line reason why the terminal cannot be driven (for "cvx: ").
int terminal_screen_start(TerminalGeometry* geometry, std::string* reason);
// Back to the shell's screen; typed-ahead input is thrown away.
void terminal_screen_stop();

// Shows what changed in the displayed page and the cursor since the last flush;
// true when anything did. After a resize or a stop everything is drawn again.
bool terminal_screen_flush();

// The next key typed, as a BIOS entry; false when none is waiting. What is no key (a
// mouse event) is skipped; a resized terminal gets its screen drawn again.
bool terminal_screen_read_key(uint16_t* entry);

void terminal_screen_bell();

}  // namespace cvx
