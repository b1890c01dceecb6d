#include "platform/keyboard.h"

#include "platform/pc.h"

namespace cvx {

void (*key_idle_hook)() = nullptr;

uint8_t peek_key() {
  uint16_t entry = 0;
  while (keyboard_check(&entry)) {
    // An entry of two zero bytes (Ctrl-Break) is no key: take it away and look on,
    // so that nothing ever waits behind it.
    if (entry == 0) {
      keyboard_read();
      continue;
    }
    uint8_t ch = static_cast<uint8_t>(entry);
    if (ch != 0 && ch != 0xE0) return ch;
    return static_cast<uint8_t>((entry >> 8) | 0x80);
  }
  return 0;
}

uint16_t wait_key() {
  uint8_t code = peek_key();
  while (code == 0) {
    if (key_idle_hook) key_idle_hook();
    code = peek_key();
  }
  uint16_t entry = keyboard_read();
  return static_cast<uint16_t>((entry & 0xFF00) | code);
}

// Host input reaches the BIOS buffer only inside the keyboard services, so these
// changes of head and tail cannot interleave with a key being stored.
int push_key(uint8_t code) {
  uint16_t entry = (code & 0x80) ? static_cast<uint16_t>((code & 0x7F) << 8) : code;
  return bios_store_key(entry) ? 0 : -1;
}

void push_keys(const char* codes) {
  for (const char* p = codes; p && *p; ++p) push_key(static_cast<uint8_t>(*p));
}

void clear_key_buffer() {
  uint16_t start = bda_get16(bda::kbd_start);
  bda_set16(bda::kbd_head, start);
  bda_set16(bda::kbd_tail, start);
}

int key_buffer_slots() { return static_cast<uint16_t>(bda_get16(bda::kbd_end) - bda_get16(bda::kbd_start)) / 2; }

}  // namespace cvx
