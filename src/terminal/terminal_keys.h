// Keys as the terminal reports them (through curses) turned into the BIOS entries a
// PC keyboard would have produced.
#pragma once
#include <cstdint>

namespace cvx {

// What a key the PC has no entry for gives, and a character code page 437 cannot
// show: character byte 0 and a scan code no key of the PC has, so that it ends a wait
// for any key and types nothing.
constexpr uint16_t key_without_character = 0xFF00;

// A function or cursor key (a curses KEY_ code, or one curses gave a key of the
// terminal's description): its BIOS entry, Shift, Ctrl and Alt as the PC's enhanced
// keyboard gives them; key_without_character for a key the PC lacks; 0 for what is no
// key (a mouse event, a resize).
uint16_t bios_entry_for_terminal_key(int key_code);

// The same for a key curses knows by the name of its terminfo capability ("kUP5",
// "kpADD"), as it names the keys of a terminal's description beyond its own.
uint16_t bios_entry_for_key_name(const char* name);

// A typed character (Unicode): its BIOS entry; key_without_character when code page
// 437 cannot show it.
uint16_t bios_entry_for_terminal_char(char32_t ch);

}  // namespace cvx
