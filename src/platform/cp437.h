// Code page 437, the PC's character set, as Unicode: every byte has a glyph, the
// control bytes included, so nothing from the screen is ever sent to a terminal raw.
// The one table of it, and the way back from its upper half.
#pragma once
#include <cstdint>
#include <string>

namespace cvx {

char32_t cp437_to_unicode(uint8_t byte);
// The byte 0x80..0xFF whose glyph this is; -1 for every other character (ASCII
// included: below 0x80 the code page is ASCII, and its control glyphs are no way in).
int cp437_upper_byte_for(char32_t code_point);
// Appends the UTF-8 form of one code page 437 byte.
void append_cp437_as_utf8(std::string& out, uint8_t byte);
std::string cp437_to_utf8(const char* text);

// The UTF-8 form of each byte as the export in UTF-8 writes it: below 0x80 the byte
// itself (control bytes and DEL stay as they are), above it the glyph's 2 or 3 bytes.
struct Utf8Form {
  uint8_t length;
  char bytes[3];
};
const Utf8Form& utf8_form_of(uint8_t byte);

// One character of UTF-8 text from *at (which moves past it); -1 and *at unchanged
// when the bytes there are not a valid, shortest form of a character.
int32_t next_utf8_char(const char** at, const char* end);

}  // namespace cvx
