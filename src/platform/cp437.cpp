/*
 * Maps code page 437 bytes to Unicode and UTF-8 and back, from one table of 256 glyphs. The sorted
 * upper half and the UTF-8 forms are derived from it at compile time, so a changed glyph reaches
 * them too. Bytes below 0x80 have two readings: cp437_to_unicode and the append function give
 * their glyphs, while utf8_form_of keeps the byte itself. next_utf8_char stands apart and decodes
 * UTF-8 without the table.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace cvx {
namespace {

// NUL shows as a blank, as it does on the PC's screen; 0xFF is the no-break space.
constexpr std::u32string_view glyphs =
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./"
    U"0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNO"
    U"PQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmno"
    U"pqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// A glyph dropped from a row would shift every byte after it; the count catches that.
static_assert(glyphs.size() == 256);

struct UpperByte {
  char32_t code_point;
  uint8_t byte;
};

// The upper half sorted by glyph, for looking a character up.
constexpr auto upper_bytes = [] {
  std::array<UpperByte, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = {glyphs[0x80 + i], static_cast<uint8_t>(0x80 + i)};
  std::sort(table.begin(), table.end(), [](UpperByte a, UpperByte b) { return a.code_point < b.code_point; });
  return table;
}();

// Three bytes are enough because no glyph in the table lies above U+FFFF. U+00E9 becomes C3 A9.
constexpr Utf8Form encode(char32_t c) {
  if (c < 0x80) return {1, {static_cast<char>(c), 0, 0}};
  if (c < 0x800) return {2, {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}};
  return {3,
          {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))}};
}

constexpr auto utf8_forms = [] {
  std::array<Utf8Form, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    table[byte] = byte < 0x80 ? Utf8Form{1, {static_cast<char>(byte), 0, 0}} : encode(glyphs[byte]);
  }
  return table;
}();

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) { return glyphs[byte]; }

int cp437_upper_byte_for(char32_t code_point) {
  auto it = std::lower_bound(upper_bytes.begin(), upper_bytes.end(), code_point,
                             [](UpperByte entry, char32_t c) { return entry.code_point < c; });
  // lower_bound stops at the first entry not below the character, which may be a different one or
  // the end.
  return it != upper_bytes.end() && it->code_point == code_point ? it->byte : -1;
}

void append_cp437_as_utf8(std::string& out, uint8_t byte) {
  Utf8Form form = encode(glyphs[byte]);
  out.append(form.bytes, form.length);
}

std::string cp437_to_utf8(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) append_cp437_as_utf8(out, static_cast<uint8_t>(*p));
  return out;
}

const Utf8Form& utf8_form_of(uint8_t byte) { return utf8_forms[byte]; }

int32_t next_utf8_char(const char** at, const char* end) {
  auto* p = reinterpret_cast<const unsigned char*>(*at);
  auto* stop = reinterpret_cast<const unsigned char*>(end);
  if (p >= stop) return -1;
  unsigned lead = p[0];
  // C0 and C1 could begin only overlong forms, and F5 and up only values past U+10FFFF, so they
  // count as no lead byte, like the continuation bytes 80 to BF.
  int length = lead < 0x80                   ? 1
               : lead >= 0xC2 && lead < 0xE0 ? 2
               : lead >= 0xE0 && lead < 0xF0 ? 3
               : lead >= 0xF0 && lead < 0xF5 ? 4
                                             : 0;
  if (length == 0 || stop - p < length) return -1;
  // The mask drops the lead's length bits: for C3 A9 it is 0x1F, leaving 3, and the loop makes 3
  // << 6 | 0x29 = 0xE9.
  int32_t c = length == 1 ? static_cast<int32_t>(lead) : static_cast<int32_t>(lead & (0x7F >> length));
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return -1;
    c = c << 6 | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static constexpr int32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return -1;
  *at += length;
  return c;
}

}  // namespace cvx
