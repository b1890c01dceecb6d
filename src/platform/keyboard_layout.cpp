/*
 * Builds BIOS key entries by finding a character's position in the rows of a US keyboard and
 * counting scan codes from there. Control characters are first turned into the key pressed with
 * Ctrl, then looked up alike.
 */
#include "platform/keyboard_layout.h"

#include <cstring>
#include <initializer_list>

namespace cvx {
namespace {

// Printable ASCII: the key that gives each character, shifted or not.
uint8_t printable_scan_code(uint8_t ch) {
  static const char* const rows[] = {"`1234567890-=", "qwertyuiop[]", "asdfghjkl;'", "\\zxcvbnm,./"};
  static const char* const shifted[] = {"~!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"", "|ZXCVBNM<>?"};
  static const uint8_t first_code[] = {0x29, 0x10, 0x1E, 0x2B};
  if (ch == ' ') return 0x39;
  for (int r = 0; r < 4; ++r) {
    for (const char* set : {rows[r], shifted[r]}) {
      // strchr also matches the terminating NUL, so ch must not be 0; the caller looks up '2' for
      // that.
      const char* at = std::strchr(set, ch);
      if (!at) continue;
      auto index = static_cast<uint8_t>(at - set);
      // The backquote's code lies apart from its row: '1' at index 1 gives 0x02.
      if (r == 0) return index == 0 ? 0x29 : static_cast<uint8_t>(0x01 + index);
      if (r == 3) return index == 0 ? 0x2B : static_cast<uint8_t>(0x2B + index);
      return static_cast<uint8_t>(first_code[r] + index);
    }
  }
  return 0;
}

}  // namespace

uint16_t bios_entry_for_char(uint8_t ch) {
  uint8_t code = 0;
  switch (ch) {
    case 27:
      code = scan::esc;
      break;
    case 13:
      code = scan::enter;
      break;
    case 9:
      code = scan::tab;
      break;
    case 8:
      code = scan::backspace;
      break;
    // NUL (Ctrl-Space or Ctrl-@ at a terminal) is Ctrl-2 on the PC; 28 to 31 are Ctrl
    // with \ ] 6 and -.
    case 0:
      code = printable_scan_code('2');
      break;
    case 28:
      code = printable_scan_code('\\');
      break;
    case 29:
      code = printable_scan_code(']');
      break;
    case 30:
      code = printable_scan_code('6');
      break;
    case 31:
      code = printable_scan_code('-');
      break;
    default:
      // Ctrl-C (3) becomes 'c', index 3 of the last row: 0x2E, entry 0x2E03.
      if (ch >= 1 && ch <= 26) code = printable_scan_code(static_cast<uint8_t>('a' + ch - 1));
      else if (ch >= 32 && ch < 127) code = printable_scan_code(ch);
      break;
  }
  // From 127 up the code is still 0, so 0xE9 gives 0x00E9.
  return static_cast<uint16_t>(code << 8 | ch);
}

}  // namespace cvx
