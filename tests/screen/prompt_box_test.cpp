#include "screen/prompt_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/headless_host.h"
#include "platform/keyboard.h"
#include "platform/keyboard_layout.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"
#include "support/screen_probe.h"

namespace cvx {
namespace {

using test::attr_at;
using test::char_at;
using test::row_text;
using test::screen_bytes;

constexpr Attribute box_attr = 0x1F;

// What the screen showed the first time the box waited for a key.
std::string screen_while_waiting;
int idle_calls = 0;
void remember_screen() {
  if (idle_calls++ == 0) screen_while_waiting = screen_bytes();
}

class PromptBoxTest : public test::FreshPcTest {
 protected:
  void SetUp() override {
    FreshPcTest::SetUp();
    fill_rect(1, 1, 80, 25, 7, '.');
    screen_while_waiting.clear();
    idle_calls = 0;
    key_idle_hook = remember_screen;
  }
  void TearDown() override {
    key_idle_hook = nullptr;
    FreshPcTest::TearDown();
  }

  // Looks at the open box through the idle hook: the key comes a few ticks later.
  static uint8_t prompt_and_look(int column, int row, const char* text, const char* keys, uint8_t key) {
    headless_type_key(bios_entry_for_char(key), 3);
    return prompt_box(column, row, box_attr, text, keys);
  }
  // Reads a cell of the screen as it was while the box waited.
  static uint8_t seen_char(int column, int row) { return seen(column, row, 0); }
  static uint8_t seen_attr(int column, int row) { return seen(column, row, 1); }
  static uint8_t seen(int column, int row, int byte) {
    std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + byte);
    return at < screen_while_waiting.size() ? static_cast<uint8_t>(screen_while_waiting[at]) : 0;
  }
  static std::string seen_row(int row, int from, int count) {
    std::string text;
    for (int c = from; c < from + count; ++c) text += static_cast<char>(seen_char(c, row));
    return text;
  }
};

TEST_F(PromptBoxTest, CentredBoxGeometry) {
  const std::string before = screen_bytes();
  EXPECT_EQ(prompt_and_look(0, 0, "Delete it? Y/N", "YN", 'Y'), 'Y');
  EXPECT_EQ(screen_bytes(), before);  // closed: the screen is back
  ASSERT_FALSE(screen_while_waiting.empty());

  // 20 columns at column 30, rows 12 to 14, the text at interior column 3.
  EXPECT_EQ(seen_row(12, 29, 22), ".\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB.");
  EXPECT_EQ(seen_row(13, 29, 22), ".\xBA  Delete it? Y/N  \xBA.");
  EXPECT_EQ(seen_row(14, 29, 22), ".\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC.");
  EXPECT_EQ(seen_row(11, 1, 80), std::string(80, '.'));
  for (int c = 30; c <= 49; ++c) {
    for (int r = 12; r <= 14; ++r) EXPECT_EQ(seen_attr(c, r), box_attr) << c << "," << r;
  }
  // The shadow falls down and right: columns 50 and 51 of rows 13 to 15, row 15 from 32.
  for (int r = 12; r <= 16; ++r) {
    for (int c = 48; c <= 52; ++c) {
      bool box = c <= 49 && r <= 14;
      bool shadow = !box && c >= 50 && c <= 51 && r >= 13 && r <= 15;
      if (box) continue;
      EXPECT_EQ(seen_attr(c, r), shadow || (r == 15 && c <= 51) ? 8 : 7) << c << "," << r;
    }
  }
  EXPECT_EQ(seen_attr(31, 15), 7);
  EXPECT_EQ(seen_attr(32, 15), 8);
}

TEST_F(PromptBoxTest, OpenPromptWindowCentresAndKeepsItsStyle) {
  Window* w = nullptr;
  ASSERT_EQ(open_prompt_window(&w, 0, 0, 20, 7, 0x4E), 0);
  ASSERT_NE(w, nullptr);
  // The height only serves the centring: (25 - 7) / 2 + 1 = 10; the box is 3 rows.
  EXPECT_EQ(w->left, 30);
  EXPECT_EQ(w->top, 10);
  EXPECT_EQ(w->bottom, 12);
  EXPECT_EQ(w->inner_width, 18);
  ASSERT_NE(w->style, nullptr);
  EXPECT_STREQ(w->style->frame_chars, double_frame_set);
  EXPECT_EQ(w->style->frame_attr, 0x4E);
  EXPECT_EQ(w->style->title_attr, 0x4E);
  EXPECT_EQ(w->style->fill_attr, 0x4E);
  EXPECT_EQ(w->style->title_mode, 2);
  EXPECT_EQ(w->style->shadow, 4);
  close_prompt_window(&w);
  EXPECT_EQ(w, nullptr);
  close_prompt_window(&w);
  close_prompt_window(nullptr);
  EXPECT_EQ(row_text(10), std::string(80, '.'));

  ASSERT_EQ(open_prompt_window(&w, 5, 3, 10, 3, 0x4E), 0);
  EXPECT_EQ(w->left, 5);
  EXPECT_EQ(w->top, 3);
  close_prompt_window(&w);
}

TEST_F(PromptBoxTest, TooWideToCentreIsRefused) {
  headless_type_key(bios_entry_for_char('Y'));
  const std::string before = screen_bytes();
  for (int length : {73, 74, 80, 120}) {
    const std::string text(static_cast<std::size_t>(length), 'x');
    EXPECT_EQ(prompt_box(0, 0, box_attr, text.c_str(), "Y"), 0) << length;
  }
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(peek_key(), 'Y');  // no key was read

  // 72 characters still fit: width 78 at column 1.
  clear_key_buffer();
  const std::string text(72, 'x');
  EXPECT_EQ(prompt_and_look(0, 0, text.c_str(), "Y", 'Y'), 'Y');
  ASSERT_FALSE(screen_while_waiting.empty());
  EXPECT_EQ(seen_char(1, 12), 0xC9);
  EXPECT_EQ(seen_char(78, 12), 0xBB);
  EXPECT_EQ(seen_row(13, 2, 77), "  " + text + "  \xBA");
}

TEST_F(PromptBoxTest, FullWidthAtColumnOneCutsTheText) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  EXPECT_EQ(prompt_and_look(1, 5, text.c_str(), "\r", '\r'), '\r');
  // Frame at 1 and 80; two blank columns, then the text up to the last interior column.
  EXPECT_EQ(seen_char(1, 6), 0xBA);
  EXPECT_EQ(seen_row(6, 2, 3), "  A");
  EXPECT_EQ(seen_row(6, 4, 76), text.substr(0, 76));
  EXPECT_EQ(seen_char(80, 6), 0xBA);
  EXPECT_EQ(seen_char(1, 5), 0xC9);
  EXPECT_EQ(seen_char(80, 7), 0xBC);
  // No room for a shadow beside it, so none below either.
  EXPECT_EQ(seen_row(8, 1, 80), std::string(80, '.'));
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(seen_attr(c, 8), 7) << c;
}

TEST_F(PromptBoxTest, OnlyAcceptedKeysCloseIt) {
  struct Case {
    const char* keys;
    const char* typed;
    uint8_t result;
    std::size_t left_over;
  };
  const Case cases[] = {
      {"YN", "yY", 'Y', 0}, {"YN", "ynxN", 'N', 0},
      {"YN", "Nq", 'N', 1},  // the key after the accepted one stays waiting
      {"Yy", "y", 'y', 0},  {"\x1B", "a\x1B", 27, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    headless_type_text(c.typed);
    EXPECT_EQ(prompt_box(0, 0, box_attr, "Sure?", c.keys), c.result) << c.typed;
    int waiting = 0;
    while (peek_key() != 0 && waiting < 20) {
      wait_key();
      ++waiting;
    }
    EXPECT_EQ(static_cast<std::size_t>(waiting), c.left_over) << c.typed;
  }

  // An extended key is accepted as its scan code | 0x80.
  SetUp();
  headless_type_key(bios_entry_for_char('a'));
  headless_type_key(scan::f1 << 8);
  EXPECT_EQ(prompt_box(0, 0, box_attr, "Help?", "\xBB"), 0xBB);
}

TEST_F(PromptBoxTest, AKeyTypedBeforeItOpenedClosesItAtOnce) {
  headless_type_text("N");
  const std::string before = screen_bytes();
  EXPECT_EQ(prompt_box(0, 0, box_attr, "Delete it? Y/N", "YN"), 'N');
  EXPECT_EQ(idle_calls, 0);
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(peek_key(), 0);
}

TEST_F(PromptBoxTest, NothingToAcceptOpensNothing) {
  headless_type_text("Y");
  const std::string before = screen_bytes();
  unsigned allocations = allocations_made();
  EXPECT_EQ(prompt_box(0, 0, box_attr, "Sure?", ""), 0);
  EXPECT_EQ(prompt_box(0, 0, box_attr, "Sure?", nullptr), 0);
  EXPECT_EQ(allocations_made(), allocations);
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(peek_key(), 'Y');
}

TEST_F(PromptBoxTest, NoMemoryForTheStyleOrTheWindow) {
  // The style, the window record and its saved cells: each failure shows nothing.
  for (unsigned n : {1u, 2u, 3u}) {
    SetUp();
    headless_type_text("Y");
    const std::string before = screen_bytes();
    fail_allocation_number(n);
    EXPECT_EQ(prompt_box(0, 0, box_attr, "Sure?", "Y"), 0) << n;
    EXPECT_EQ(screen_bytes(), before) << n;
    EXPECT_EQ(peek_key(), 'Y') << n;

    Window* w = nullptr;
    fail_allocation_number(n);
    EXPECT_EQ(open_prompt_window(&w, 0, 0, 20, 3, box_attr), -1) << n;
    EXPECT_EQ(w, nullptr);
  }
  // Without memory for the text copy the box still opens, empty, and waits.
  clear_key_buffer();
  fail_allocation_number(4);
  EXPECT_EQ(prompt_and_look(0, 0, "Sure?", "Y", 'Y'), 'Y');
  EXPECT_EQ(seen_row(13, 34, 11), "\xBA         \xBA");
}

}  // namespace
}  // namespace cvx
