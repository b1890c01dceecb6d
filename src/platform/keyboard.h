// The keyboard through the BIOS: a one-byte key code in which ordinary characters
// and extended keys share one range (0 no key; a character as itself; an extended
// key, BIOS character byte 0 or 0xE0, as its scan code | 0x80), and direct work on
// the BIOS keyboard buffer. Below both timing (a delay a key may end) and screen.
#pragma once
#include <cstdint>

namespace cvx {

constexpr uint8_t key_esc = 27;
constexpr uint8_t key_enter = 13;

// Key code of the oldest waiting key, 0 when none; the key stays waiting.
uint8_t peek_key();
// Waits for a key and removes it: scan code << 8 | key code.
uint16_t wait_key();
// Stores a key code as a BIOS entry (bit 7 set: an extended key); -1 when full.
int push_key(uint8_t code);
void push_keys(const char* codes);
void clear_key_buffer();
int key_buffer_slots();  // one more than the keys that can wait

// Called by wait_key after each look that found no key; null unless a client sets it.
extern void (*key_idle_hook)();

}  // namespace cvx
