// Keys as the terminal reports them (through curses) turned into the BIOS entries a
// PC keyboard would have produced.
#pragma once
#include <cstdint>

namespace cvx {

// A function or cursor key (a curses KEY_ code): its BIOS entry, 0 when the PC has no
// such key.
uint16_t bios_entry_for_terminal_key(int key_code);

// A typed character (Unicode): its BIOS entry, 0 when code page 437 cannot show it.
uint16_t bios_entry_for_terminal_char(char32_t ch);

}  // namespace cvx
