/*
 * Fills a table of 256 glyphs once, so that drawing a cell costs only a lookup. Each byte goes
 * through Unicode, then the locale's character set, then the line-drawing shapes, with a question
 * mark as the last resort. Until choose_terminal_glyphs has run, the table holds zeros.
 */
#include "terminal/terminal_glyphs.h"

#include <climits>
#include <cwchar>
#include <string_view>

#include "platform/cp437.h"

namespace cvx {
namespace {

TerminalGlyph glyphs[256];

struct LineDrawing {
  std::u32string_view characters;  // the code page's characters of one shape
  const cchar_t* drawn_as;
};

// Double and mixed lines take the single line of the same shape; the line-drawing set
// has no other.
const cchar_t* line_drawing_for(char32_t c) {
  const LineDrawing shapes[] = {
      {U"─═", WACS_HLINE},      {U"│║", WACS_VLINE},      {U"┌╔╒╓", WACS_ULCORNER}, {U"┐╗╕╖", WACS_URCORNER},
      {U"└╚╘╙", WACS_LLCORNER}, {U"┘╝╛╜", WACS_LRCORNER}, {U"├╠╞╟", WACS_LTEE},     {U"┤╣╡╢", WACS_RTEE},
      {U"┬╦╤╥", WACS_TTEE},     {U"┴╩╧╨", WACS_BTEE},     {U"┼╬╪╫", WACS_PLUS},     {U"░▒▓", WACS_CKBOARD},
      {U"█▄▌▐▀■", WACS_BLOCK},  {U"≤", WACS_LEQUAL},      {U"≥", WACS_GEQUAL},      {U"π", WACS_PI},
  };
  for (const LineDrawing& shape : shapes) {
    if (shape.characters.find(c) != std::u32string_view::npos) return shape.drawn_as;
  }
  return nullptr;
}

// wcrtomb answers for the current locale; the fresh state keeps one character's result from
// touching the next.
bool charset_has(char32_t c) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, static_cast<wchar_t>(c), &state) != static_cast<std::size_t>(-1);
}

// In a Latin-1 locale é keeps its own code, while ╔ is missing there and becomes the upper-left
// corner.
TerminalGlyph glyph_for(char32_t c, bool utf8) {
  if (utf8 || charset_has(c)) return {static_cast<wchar_t>(c), A_NORMAL};
  if (const cchar_t* drawn = line_drawing_for(c)) {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attributes = A_NORMAL;
    short pair = 0;
    // Only the alternate-set flag is kept of the attributes; a failed getcchar falls through to
    // the question mark.
    if (getcchar(drawn, text, &attributes, &pair, nullptr) != ERR) return {text[0], attributes & A_ALTCHARSET};
  }
  return {L'?', A_NORMAL};
}

}  // namespace

void choose_terminal_glyphs(bool utf8) {
  for (int byte = 0; byte < 256; ++byte) glyphs[byte] = glyph_for(cp437_to_unicode(static_cast<uint8_t>(byte)), utf8);
}

const TerminalGlyph& terminal_glyph(uint8_t byte) { return glyphs[byte]; }

}  // namespace cvx
