/*
 * Drives the window output calls, which turn a position inside a window into a screen cell and cut
 * what they write at the interior edge, and the screen-wide set_attr_run and scroll_rect. The
 * screen starts full of '#' with attribute 7, so a stray write shows. Tests of the window calls
 * mostly share the hand-built window w, whose position (1, 1) is screen cell (12, 7); the last
 * test opens real windows instead. Two of the table-driven tests call SetUp again for each case to
 * repaint the screen.
 */
#include "screen/window_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"
#include "support/screen_probe.h"

namespace cvx {
namespace {

using test::attr_at;
using test::char_at;
using test::row_text;
using test::screen_bytes;

// A framed window at (11, 6), 20 x 8: interior columns 12..29, rows 7..12.
Window framed_window() {
  // Filled in by hand, so no frame is drawn. The fields must agree with each other: right is 11 +
  // 20 - 1 = 30, bottom is 6 + 8 - 1 = 13, and the frame takes two from each size, leaving 18 x 6.
  Window w{};
  w.left = 11;
  w.top = 6;
  w.inner_left = 12;
  w.inner_top = 7;
  w.right = 30;
  w.bottom = 13;
  w.width = 20;
  w.height = 8;
  // The origin is one cell up and left of the interior, so a position is simply added to it:
  // column 3 is screen column 11 + 3 = 14.
  w.origin_col = 11;
  w.origin_row = 6;
  w.inner_width = 18;
  w.inner_height = 6;
  return w;
}

class WindowOutputTest : public test::FreshPcTest {
 protected:
  void SetUp() override {
    FreshPcTest::SetUp();
    fill_rect(1, 1, 80, 25, 7, '#');
  }
  // gtest builds a new fixture for each test, so each starts with its own window; a repeated SetUp
  // call does not rebuild it.
  Window w = framed_window();
};

TEST_F(WindowOutputTest, CheckPointAtEachEdge) {
  struct Case {
    int column, row, result;
  };
  // The interior is 18 x 6: its four corners pass, and one step past any side fails, as do
  // negative positions.
  const Case cases[] = {{1, 1, 0},   {18, 6, 0}, {18, 1, 0}, {1, 6, 0},   {0, 1, -1},
                        {19, 1, -1}, {1, 0, -1}, {1, 7, -1}, {-1, 3, -1}, {3, -200, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(window_check_point(&w, c.column, c.row), c.result) << c.column << "," << c.row;
    // The operations that report a position outside agree with the check.
    EXPECT_EQ(window_set_attr_run(&w, c.column, c.row, 0x1F, 1), c.result) << c.column << "," << c.row;
    EXPECT_EQ(window_move_cursor(&w, c.column, c.row), c.result) << c.column << "," << c.row;
    // Both corners are the same point, so the result depends on that point alone.
    EXPECT_EQ(window_scroll(&w, c.column, c.row, c.column, c.row, 7, scroll_up, 1), c.result);
  }
  EXPECT_EQ(window_check_point(nullptr, 1, 1), -1);
}

TEST_F(WindowOutputTest, TextIsCutAtTheInteriorEdge) {
  const std::string interior(18, 'i');
  struct Case {
    int column;
    const char* text;
    int first_screen_col;
    std::string shown;
  };
  // A text starting at column 5 has 18 - 5 + 1 = 14 cells left, so it shows A to N from screen
  // column 11 + 5 = 16.
  const Case cases[] = {
      {1, "HELLO", 12, "HELLO"},
      {1, "ABCDEFGHIJKLMNOPQR", 12, "ABCDEFGHIJKLMNOPQR"},   // exactly the interior
      {1, "ABCDEFGHIJKLMNOPQRS", 12, "ABCDEFGHIJKLMNOPQR"},  // one too many
      {1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 12, "ABCDEFGHIJKLMNOPQR"},
      {5, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 16, "ABCDEFGHIJKLMN"},
      {18, "XYZ", 29, "X"},  // only the first character
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string before = row_text(9);
    unsigned allocations = allocations_made();
    window_put_text(&w, c.column, 3, 0x1E, c.text);
    // One allocation is made for the copy of the text, whether or not it has to be cut.
    EXPECT_EQ(allocations_made() - allocations, 1u);
    std::string expected = before;
    // Puts the visible part into the old row at the same length, so the comparison covers all 80
    // columns, frame cells included.
    expected.replace(static_cast<std::size_t>(c.first_screen_col - 1), c.shown.size(), c.shown);
    EXPECT_EQ(row_text(9), expected) << c.text << " at " << c.column;
    EXPECT_EQ(attr_at(c.first_screen_col, 9), 0x1E);
    // For a text that fills the interior this is column 30, the right side of the frame.
    EXPECT_EQ(attr_at(c.first_screen_col + static_cast<int>(c.shown.size()), 9), 7);
    EXPECT_EQ(row_text(10), std::string(80, '#'));  // nothing ran on into the next row
  }
}

TEST_F(WindowOutputTest, CharsKeepTheScreenAttributes) {
  set_rect_attr(12, 7, 29, 12, 8);
  window_put_chars(&w, 17, 1, "abcdef");
  // Column 17 is screen column 28, which leaves room for two characters before the frame column.
  EXPECT_EQ(row_text(7, 28, 3), "ab#");
  EXPECT_EQ(attr_at(28, 7), 8);
  EXPECT_EQ(attr_at(29, 7), 8);
  EXPECT_EQ(attr_at(30, 7), 7);
}

TEST_F(WindowOutputTest, TextThatShowsNothing) {
  const std::string before = screen_bytes();
  // A writable array, so that a cut made in the caller's own text would show in the comparison
  // further down.
  char text[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  window_put_text(&w, 1, 1, 0x1E, "");
  window_put_text(&w, 1, 1, 0x1E, nullptr);
  window_put_chars(&w, 1, 1, "");
  // Columns 0 and 19 and row 7 are each one step outside the interior, and nothing is clipped into
  // view from there.
  window_put_text(&w, 0, 1, 0x1E, text);
  window_put_text(&w, 19, 1, 0x1E, text);
  window_put_chars(&w, 1, 7, text);
  window_put_text(nullptr, 1, 1, 0x1E, text);
  // No memory for the copy.
  fail_allocation_number(1);
  // Without the copy the text is dropped whole, not written uncut across the frame.
  window_put_text(&w, 1, 1, 0x1E, text);
  fail_allocation_number(1);
  window_put_chars(&w, 1, 1, text);
  EXPECT_EQ(screen_bytes(), before);

  // The caller's text is never cut.
  window_put_text(&w, 10, 1, 0x1E, text);
  EXPECT_STREQ(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  // Column 10 is screen column 21, so nine letters reach column 29 and the frame cell at 30 keeps
  // its '#'.
  EXPECT_EQ(row_text(7, 21, 10), "ABCDEFGHI#");
}

TEST_F(WindowOutputTest, RunsStopAtTheInteriorEdge) {
  // Column 15 is screen column 26; of the 100 cells asked for, only 26 to 29 are inside.
  window_fill_run(&w, 15, 2, 0x4F, 100, '*');
  EXPECT_EQ(row_text(8, 25, 6), "#****#");
  EXPECT_EQ(attr_at(29, 8), 0x4F);
  EXPECT_EQ(attr_at(30, 8), 7);

  EXPECT_EQ(window_set_attr_run(&w, 10, 4, 0x2A, 50), 0);
  // An attribute run changes no characters.
  EXPECT_EQ(row_text(10), std::string(80, '#'));
  for (int c = 20; c <= 31; ++c) EXPECT_EQ(attr_at(c, 10), c >= 21 && c <= 29 ? 0x2A : 7) << c;

  window_fill_run(&w, 3, 5, 0x4F, 4, '*');
  EXPECT_EQ(row_text(11, 13, 6), "#****#");

  // Empty runs write nothing.
  const std::string before = screen_bytes();
  window_fill_run(&w, 1, 1, 0x4F, 0, '*');
  window_fill_run(&w, 1, 1, 0x4F, -3, '*');
  // An empty run at a valid position is a success; -1 is kept for a position outside.
  EXPECT_EQ(window_set_attr_run(&w, 1, 1, 0x4F, 0), 0);
  EXPECT_EQ(window_set_attr_run(&w, 1, 1, 0x4F, -3), 0);
  window_fill_run(&w, 19, 1, 0x4F, 3, '*');
  EXPECT_EQ(screen_bytes(), before);
}

TEST_F(WindowOutputTest, AttributeRunOnTheScreenGoesOnIntoTheNextRow) {
  // Unlike the window version, this run counts cells through the screen: 78 to 80 of row 3, then 1
  // and 2 of row 4.
  set_attr_run(78, 3, 0x1E, 5);
  for (int c : {78, 79, 80}) EXPECT_EQ(attr_at(c, 3), 0x1E);
  for (int c : {1, 2}) EXPECT_EQ(attr_at(c, 4), 0x1E);
  EXPECT_EQ(attr_at(77, 3), 7);
  EXPECT_EQ(attr_at(3, 4), 7);
  EXPECT_EQ(row_text(3) + row_text(4), std::string(160, '#'));

  // It stops at the last cell of the screen, and does nothing past the bounds.
  set_attr_run(79, 25, 0x1E, 10);
  EXPECT_EQ(attr_at(80, 25), 0x1E);
  const std::string before = screen_bytes();
  set_attr_run(81, 1, 0x1E, 3);
  set_attr_run(1, 26, 0x1E, 3);
  set_attr_run(1, 1, 0x1E, 0);
  EXPECT_EQ(screen_bytes(), before);
}

TEST_F(WindowOutputTest, CursorGoesToTheScreenPosition) {
  EXPECT_EQ(window_move_cursor(&w, 3, 2), 0);
  EXPECT_EQ(get_cursor_col(), 14);
  EXPECT_EQ(get_cursor_row(), 8);
  EXPECT_EQ(window_move_cursor(&w, 19, 2), -1);
  // A refused move leaves the cursor where the last good one put it.
  EXPECT_EQ(get_cursor_col(), 14);
  EXPECT_EQ(get_cursor_row(), 8);
}

// A 5 x 4 rectangle at (3, 2)-(7, 5); each cell's attribute is its letter, so moved
// cells show that they took their attribute along.
const char* const pattern[4] = {"ABCDE", "FGHIJ", "KLMNO", "PQRST"};
// Differs from every letter in the pattern, so a blanked cell cannot be taken for a moved one by
// its attribute.
constexpr Attribute blank_attr = 0x1E;

void draw_pattern() {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 5; ++c) {
      // Each letter needs an attribute of its own, so the cells are written one at a time as
      // one-character strings.
      char one[2] = {pattern[r][c], 0};
      put_text(3 + c, 2 + r, static_cast<Attribute>(pattern[r][c]), one);
    }
  }
}

TEST_F(WindowOutputTest, ScrollRectInEachDirection) {
  struct Case {
    int direction, n;
    const char* rows[4];  // '.' is a blank cell
  };
  // The rectangle is 4 rows by 5 columns. An n that reaches the full height or width blanks all of
  // it, while zero, a negative n or an unknown direction changes nothing. Scrolling up by 3 leaves
  // only PQRST, now in the top row.
  const Case cases[] = {
      {scroll_up, 1, {"FGHIJ", "KLMNO", "PQRST", "....."}},
      {scroll_up, 3, {"PQRST", ".....", ".....", "....."}},
      {scroll_up, 4, {".....", ".....", ".....", "....."}},
      {scroll_up, 9, {".....", ".....", ".....", "....."}},
      {scroll_up, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
      {scroll_up, -2, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
      {scroll_down, 1, {".....", "ABCDE", "FGHIJ", "KLMNO"}},
      {scroll_down, 2, {".....", ".....", "ABCDE", "FGHIJ"}},
      {scroll_down, 4, {".....", ".....", ".....", "....."}},
      {scroll_down, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
      {scroll_left, 2, {"CDE..", "HIJ..", "MNO..", "RST.."}},
      {scroll_left, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
      {scroll_left, 5, {".....", ".....", ".....", "....."}},
      {scroll_left, 7, {".....", ".....", ".....", "....."}},
      {scroll_right, 1, {".ABCD", ".FGHI", ".KLMN", ".PQRS"}},
      {scroll_right, 0, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
      {scroll_right, 5, {".....", ".....", ".....", "....."}},
      {scroll_right, -1, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
      {4, 1, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
      {255, 1, {"ABCDE", "FGHIJ", "KLMNO", "PQRST"}},
      {0x100 + scroll_up, 1, {"FGHIJ", "KLMNO", "PQRST", "....."}},  // only the low byte counts
      {0x300 + scroll_right, 1, {".ABCD", ".FGHI", ".KLMN", ".PQRS"}},
  };
  for (const Case& c : cases) {
    SetUp();
    draw_pattern();
    const std::string before = screen_bytes();
    scroll_rect(3, 2, 7, 5, blank_attr, c.direction, c.n);
    std::string after = screen_bytes();
    for (int r = 0; r < 4; ++r) {
      for (int col = 0; col < 5; ++col) {
        char want = c.rows[r][col];
        // A '.' in the table stands for a space carrying blank_attr, which checks that the vacated
        // cells get both bytes.
        uint8_t want_char = want == '.' ? ' ' : static_cast<uint8_t>(want);
        Attribute want_attr = want == '.' ? blank_attr : static_cast<Attribute>(want);
        EXPECT_EQ(char_at(3 + col, 2 + r), want_char) << "direction " << c.direction << " n " << c.n;
        EXPECT_EQ(attr_at(3 + col, 2 + r), want_attr) << "direction " << c.direction << " n " << c.n;
        // Blot the rectangle out of both pictures to compare the rest.
        std::size_t at = static_cast<std::size_t>(((1 + r) * 80 + (2 + col)) * 2);
        // The offset uses row 1 + r and column 2 + col counted from 0, the cell at (3 + col, 2 +
        // r); the two bytes are its character and attribute.
        after.replace(at, 2, before, at, 2);
      }
    }
    EXPECT_EQ(after, before) << "outside the rectangle, direction " << c.direction << " n " << c.n;
  }
}

TEST_F(WindowOutputTest, ScrollOneRowUpBlanksIt) {
  put_text(10, 4, 0x30, "ROW");
  // With a single row there is nothing to move up, so the scroll only blanks columns 10 to 12.
  scroll_rect(10, 4, 12, 4, blank_attr, scroll_up, 1);
  EXPECT_EQ(row_text(4, 9, 5), "#   #");
  EXPECT_EQ(attr_at(10, 4), blank_attr);
  EXPECT_EQ(attr_at(13, 4), 7);
}

TEST_F(WindowOutputTest, ScrollRectNeverWritesOffTheScreen) {
  // A rectangle reaching past the last row: what would come from below is blank,
  // and nothing past the screen's cells is touched.
  std::vector<uint8_t> beyond(video_memory() + 80 * 25 * 2, video_memory() + video_memory_size);
  put_text(1, 25, 0x30, "LAST");
  scroll_rect(1, 24, 4, 27, blank_attr, scroll_up, 1);
  // Row 24 takes the text of row 25, and row 25 would take row 26, which is not on the screen, so
  // it turns blank.
  EXPECT_EQ(row_text(24, 1, 5), "LAST#");
  EXPECT_EQ(row_text(25, 1, 5), "    #");
  scroll_rect(78, 1, 83, 1, blank_attr, scroll_right, 2);
  // Columns 78 and 79 are vacated and 80 receives the old cell of 78, while the cells meant for 81
  // to 83 are dropped.
  EXPECT_EQ(row_text(1, 77, 4), "#  #");
  // In memory column 81 of row 1 is this cell, so a missing check on the right edge would show
  // here.
  EXPECT_EQ(char_at(1, 2), '#');
  EXPECT_EQ(std::vector<uint8_t>(video_memory() + 80 * 25 * 2, video_memory() + video_memory_size), beyond);
}

TEST_F(WindowOutputTest, WindowScrollRefusesACornerOutside) {
  window_put_text(&w, 1, 1, 0x30, "top");
  window_put_text(&w, 1, 2, 0x30, "2nd");
  const std::string before = screen_bytes();
  // Either corner outside refuses the whole scroll; it is not clipped to the part that lies
  // inside.
  EXPECT_EQ(window_scroll(&w, 1, 1, 19, 6, blank_attr, scroll_up, 1), -1);  // one column beyond
  EXPECT_EQ(window_scroll(&w, 1, 1, 18, 7, blank_attr, scroll_up, 1), -1);
  EXPECT_EQ(window_scroll(&w, 0, 1, 18, 6, blank_attr, scroll_up, 1), -1);
  EXPECT_EQ(window_scroll(nullptr, 1, 1, 18, 6, blank_attr, scroll_up, 1), -1);
  EXPECT_EQ(screen_bytes(), before);

  EXPECT_EQ(window_scroll(&w, 1, 1, 18, 6, blank_attr, scroll_up, 1), 0);
  // The second line has moved up over the first, between frame columns that did not move.
  EXPECT_EQ(row_text(7, 11, 5), "#2nd#");
  EXPECT_EQ(row_text(12, 11, 20), "#                  #");
  EXPECT_EQ(attr_at(12, 12), blank_attr);
  EXPECT_EQ(row_text(13, 11, 20), std::string(20, '#'));
}

TEST_F(WindowOutputTest, WindowsFromTheWindowLayer) {
  // Without a style the window's own corner is position (1, 1).
  Window* whole = nullptr;
  ASSERT_EQ(open_window(&whole, 1, 1, 80, 25, nullptr), 0);
  // Columns 75 to 80 hold six characters, so the text is cut after "HELLO ".
  window_put_text(whole, 75, 25, 0x30, "HELLO WORLD");
  EXPECT_EQ(row_text(25, 74, 7), "#HELLO ");
  EXPECT_EQ(row_text(1, 1, 5), "#####");  // nothing wrapped round
  EXPECT_EQ(window_check_point(whole, 80, 25), 0);
  EXPECT_EQ(window_check_point(whole, 81, 25), -1);

  // A title in mode 7 moves row 1 below its separator.
  WindowStyle* style = nullptr;
  ASSERT_EQ(create_style(&style, double_frame_set, 1, 15, 7, 0x17, 0), 0);
  Window* titled = nullptr;
  ASSERT_EQ(open_window(&titled, 6, 8, 70, 10, style), 0);
  ASSERT_EQ(place_title(titled, "Title"), 0);
  window_put_text(titled, 1, 1, 0x1E, "first");
  // The frame starts at row 8, so with the title and its separator at rows 9 and 10 the first
  // position is on row 11. The literal is split because the f of "first" would otherwise join the
  // hex escape.
  EXPECT_EQ(row_text(11, 6, 7),
            "\xBA"
            "first ");
  // Ten rows less two for the frame, one for the title and one for the separator leave 6.
  EXPECT_EQ(window_check_point(titled, 1, 6), 0);
  EXPECT_EQ(window_check_point(titled, 1, 7), -1);
  // The scroll covers the whole 68 x 6 interior, so "first" moves to row 12 and row 11 turns
  // blank.
  EXPECT_EQ(window_scroll(titled, 1, 1, 68, 6, 0x17, scroll_down, 1), 0);
  EXPECT_EQ(row_text(12, 6, 7),
            "\xBA"
            "first ");
  EXPECT_EQ(row_text(11, 6, 7), "\xBA      ");
  EXPECT_EQ(row_text(10, 6, 2), "\xCC\xCD");  // the separator stays
  // The window goes before the style it was opened with, and before the window beneath it, so that
  // the screen is put back in the reverse order of opening.
  close_window(&titled);
  free_style(&style);
  close_window(&whole);
  EXPECT_EQ(row_text(11), std::string(80, '#'));
}

}  // namespace
}  // namespace cvx
