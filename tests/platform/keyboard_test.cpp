#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "platform/headless_host.h"
#include "platform/keyboard_layout.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"

namespace cvx {
namespace {

class KeyboardTest : public test::FreshPcTest {};

TEST_F(KeyboardTest, KeyCodesOfOrdinaryAndExtendedKeys) {
  struct Case {
    uint16_t entry;
    uint8_t code;
  } cases[] = {
      {0x011B, 27},    // Esc
      {0x1C0D, 13},    // Enter
      {0x1E61, 'a'},   // a
      {0x3B00, 0xBB},  // F1
      {0x4800, 0xC8},  // Up
      {0x48E0, 0xC8},  // Up on the separate cursor block
      {0x0082, 0x82},  // Alt+130 on the keypad
      {0x00E0, 0x80},  // Alt+224: the 0xE0 rule makes it scan code 0 | 0x80
  };
  for (const auto& c : cases) {
    headless_reset();
    headless_type_key(c.entry);
    EXPECT_EQ(peek_key(), c.code) << std::hex << c.entry;
    EXPECT_EQ(peek_key(), c.code) << "a peek leaves the key";
    EXPECT_EQ(wait_key(), (c.entry & 0xFF00) | c.code) << std::hex << c.entry;
    EXPECT_EQ(peek_key(), 0);
  }
}

TEST_F(KeyboardTest, ACtrlBreakEntryIsSkipped) {
  headless_type_key(0x0000);
  headless_type_key(0x011B);
  EXPECT_EQ(peek_key(), 27);
  EXPECT_EQ(wait_key(), 0x011B);

  push_key(0x80);  // stores two zero bytes too
  EXPECT_EQ(peek_key(), 0);
  EXPECT_EQ(bda_get16(bda::kbd_head), bda_get16(bda::kbd_tail));
}

TEST_F(KeyboardTest, WaitKeyCallsTheIdleHookAfterEachEmptyLook) {
  static int calls;
  calls = 0;
  key_idle_hook = [] {
    if (++calls == 3) push_key('x');
  };
  EXPECT_EQ(wait_key(), 'x');
  EXPECT_EQ(calls, 3);
  key_idle_hook = nullptr;

  calls = 0;
  headless_type_key(bios_entry_for_char('y'));
  key_idle_hook = [] { ++calls; };
  EXPECT_EQ(wait_key() & 0xFF, 'y');
  EXPECT_EQ(calls, 0);  // never before the first look
  key_idle_hook = nullptr;
}

TEST_F(KeyboardTest, PushedKeysPeekBackAsPushed) {
  EXPECT_EQ(push_key(0x41), 0);
  EXPECT_EQ(push_key(0xC8), 0);
  EXPECT_EQ(peek_key(), 0x41);
  EXPECT_EQ(wait_key(), 0x0041);
  EXPECT_EQ(peek_key(), 0xC8);
  EXPECT_EQ(wait_key(), 0x48C8);
}

TEST_F(KeyboardTest, FullBufferWithTheWrapAtTheEnd) {
  EXPECT_EQ(key_buffer_slots(), 16);
  int stored = 0;
  while (push_key('k') == 0) ++stored;
  EXPECT_EQ(stored, 15);

  // Head at the start, tail at the last slot: the slot after the tail is the head.
  clear_key_buffer();
  bda_set16(bda::kbd_tail, bda::kbd_default_end - 2);
  EXPECT_EQ(push_key('z'), -1);
  EXPECT_EQ(bda_get16(bda::kbd_tail), bda::kbd_default_end - 2);
}

TEST_F(KeyboardTest, ABufferAtOtherOffsets) {
  bda_set16(bda::kbd_start, 0xA0);
  bda_set16(bda::kbd_end, 0xA8);  // four slots, three keys
  clear_key_buffer();
  EXPECT_EQ(key_buffer_slots(), 4);
  push_keys("abcdef");
  EXPECT_EQ(bda_get16(bda::kbd_tail), 0xA6);
  EXPECT_EQ(wait_key() & 0xFF, 'a');
  EXPECT_EQ(push_key('g'), 0);  // wraps to the start
  EXPECT_EQ(bda_get16(bda::kbd_tail), 0xA0);
  std::string read;
  while (uint8_t k = peek_key()) {
    read += static_cast<char>(k);
    wait_key();
  }
  EXPECT_EQ(read, "bcg");

  // Keys typed while the buffer is full are lost, as the BIOS loses them.
  push_keys("hij");
  headless_type_key(bios_entry_for_char('q'));
  EXPECT_EQ(peek_key(), 'h');
}

TEST_F(KeyboardTest, ClearEmptiesTheBuffer) {
  push_keys("abc");
  clear_key_buffer();
  EXPECT_EQ(peek_key(), 0);
  EXPECT_EQ(bda_get16(bda::kbd_head), bda::kbd_default_start);
}

TEST_F(KeyboardTest, KeysTypedLaterArriveWhenTheirTimeHasCome) {
  headless_type_key(bios_entry_for_char('L'), 3);
  EXPECT_EQ(peek_key(), 0);
  headless_advance_clocks(3 * 65536);
  EXPECT_EQ(peek_key(), 'L');
}

}  // namespace
}  // namespace cvx
