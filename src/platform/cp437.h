// Code page 437, the PC's character set, as Unicode: every byte has a glyph, the
// control bytes included, so nothing from the screen is ever sent to a terminal raw.
#pragma once
#include <cstdint>
#include <string>

namespace cvx {

char32_t cp437_to_unicode(uint8_t byte);
// Appends the UTF-8 form of one code page 437 byte.
void append_cp437_as_utf8(std::string& out, uint8_t byte);
std::string cp437_to_utf8(const char* text);

}  // namespace cvx
