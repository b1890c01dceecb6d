// How each code page 437 byte is drawn on this terminal: its glyph where the
// terminal's character set has it, else a frame or shading character from the
// terminal's line-drawing set, else "?".
#pragma once
#include <curses.h>

#include <cstdint>

namespace cvx {

struct TerminalGlyph {
  wchar_t ch;
  attr_t attributes;  // A_ALTCHARSET for a character of the line-drawing set
};

// Sets the glyphs for the locale curses runs in (UTF-8 or not); after newterm, which
// tells the line-drawing set.
void choose_terminal_glyphs(bool utf8);
const TerminalGlyph& terminal_glyph(uint8_t byte);

}  // namespace cvx
