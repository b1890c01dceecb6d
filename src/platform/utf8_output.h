// Code page 437 text turned into the UTF-8 the export writes: each byte its glyph's
// form (below 0x80 the byte itself), CR bytes dropped, since UTF-8 text ends its
// lines with LF alone.
#pragma once
#include <cstddef>

namespace cvx {

// What converting n bytes may write: three bytes each at most, and up to 48 more
// beyond the end (whole 48-, 16- and 4-byte stores).
constexpr std::size_t utf8_room(std::size_t n) { return 3 * n + 48; }

// The UTF-8 form of code page 437 text, the same as iconv from CP437 and then
// tr -d '\r' make of it, written at `to` (with utf8_room(n) there); returns its end.
char* convert_to_utf8(char* to, const char* text, std::size_t n);

}  // namespace cvx
