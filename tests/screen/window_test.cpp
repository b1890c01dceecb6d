/*
 * Drives windows and their styles on a simulated PC screen and compares the outcome with values
 * worked out by hand. A typical test paints a background, creates a style, opens a window with it,
 * then reads cells back from the screen or fields from the window record, and checks that closing
 * restores what was there. The opening animation is watched through a hook on port writes, which
 * takes a picture of the screen at timer commands. The fixture owns the shared style and window
 * pointers. Columns and rows count from 1, and a rectangle includes its last column and row.
 */
#include "screen/window.h"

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

// Corners are inclusive, so a rectangle whose right is less than its left contains no cell. The
// shadow cases use {0, 0, -1, -1} that way.
struct Rect {
  int left, top, right, bottom;
  bool operator==(const Rect&) const = default;
  bool contains(int c, int r) const { return c >= left && c <= right && r >= top && r <= bottom; }
};

// GoogleTest finds this operator through the namespace of Rect and prints corners in a failure
// message; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

// A screen in which every cell differs from its neighbours and no attribute is the
// shadow's 8, so that a cell put back wrongly or darkened by mistake shows.
uint8_t pattern_char(int c, int r) { return static_cast<uint8_t>(0x21 + (c * 7 + r * 13) % 90); }
// The result stays within 0x20 to 0x2F whatever the cell. Cell (1, 1), for example, gets attribute
// 0x22 and character 0x35.
uint8_t pattern_attr(int c, int r) { return static_cast<uint8_t>(0x20 | ((c + r) & 0x0F)); }

// Each cell is a run of length one, because both its character and its attribute change from one
// column to the next.
void fill_pattern() {
  for (int r = 1; r <= screen_rows(); ++r)
    for (int c = 1; c <= screen_columns(); ++c) fill_run(c, r, pattern_attr(c, r), 1, pattern_char(c, r));
}

// Checks a frame of the single set in attribute 1 around an interior of spaces in
// attribute 15, as the animation leaves it.
void expect_framed(const Rect& f) {
  // The trace adds the rectangle to a failure, since the helper is called for many windows and the
  // cell alone would not tell which.
  SCOPED_TRACE(::testing::Message() << "frame " << f);
  // The set runs clockwise from the top left corner: 0 to 2 along the top, 3 on the right, 4 to 6
  // back along the bottom, 7 on the left. It is read as unsigned bytes because box characters lie
  // above 0x7F and plain char may be signed.
  const auto* set = reinterpret_cast<const uint8_t*>(single_frame_set);
  for (int r = f.top; r <= f.bottom; ++r) {
    for (int c = f.left; c <= f.right; ++c) {
      uint8_t want = ' ';
      // A corner meets two of these conditions at once. The rows are therefore decided before the
      // sides below, and set[7] and set[3] apply just between the corners.
      bool edge = r == f.top || r == f.bottom || c == f.left || c == f.right;
      if (r == f.top) want = c == f.left ? set[0] : c == f.right ? set[2] : set[1];
      else if (r == f.bottom) want = c == f.left ? set[6] : c == f.right ? set[4] : set[5];
      else if (c == f.left) want = set[7];
      else if (c == f.right) want = set[3];
      // A failed assertion returns from this helper but not from the calling test, which continues
      // with its next statement.
      ASSERT_EQ(char_at(c, r), want) << "at " << c << ", " << r;
      ASSERT_EQ(attr_at(c, r), edge ? 1 : 15) << "at " << c << ", " << r;
    }
  }
}

class WindowTest : public test::FreshPcTest {
 protected:
  // The window record points to the style, so the window goes first. A test that has closed or
  // freed them itself leaves null in the pointers, and both calls accept that. The port hook is
  // removed before the base class takes the machine down.
  void TearDown() override {
    close_window(&window);
    free_style(&style);
    headless_on_port_write(nullptr);
    FreshPcTest::TearDown();
  }
  WindowStyle* style = nullptr;
  Window* window = nullptr;
};

// Frame strings of 14, 16 and 0 characters are refused, and so are title modes 0 and 8, the
// neighbours of the accepted range 1 to 7. The first case is wrong in both ways and shows which
// check wins.
TEST_F(WindowTest, CreateStyleChecksLengthThenTitleMode) {
  struct Case {
    const char* frame;
    int title_mode;
    int shadow;
    int code;
  };
  const Case cases[] = {
      {"12345678901234", 9, 4, win_bad_frame},  // the length is looked at first
      {"1234567890123456", 2, 4, win_bad_frame},
      {"", 2, 4, win_bad_frame},
      {single_frame_set, 0, 4, win_bad_title_mode},
      {single_frame_set, 8, 4, win_bad_title_mode},
      {single_frame_set, 1, 5, 0},  // the shadow side is not checked
      {double_frame_set, 7, -3, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << k.title_mode << " frame length " << std::string(k.frame).size());
    // Pointing at a real object rather than null lets the test tell a reference left alone from
    // one that was set to null.
    WindowStyle sentinel{};
    WindowStyle* s = &sentinel;
    EXPECT_EQ(create_style(&s, k.frame, 1, 31, k.title_mode, 15, k.shadow), k.code);
    if (k.code != 0) {
      EXPECT_EQ(s, &sentinel);  // refused styles leave the reference alone
      continue;
    }
    // This has to stop the test: free_style below would otherwise be handed the sentinel, which
    // lives on the stack.
    ASSERT_NE(s, &sentinel);
    EXPECT_STREQ(s->frame_chars, k.frame);
    EXPECT_EQ(s->frame_attr, 1);
    EXPECT_EQ(s->title_attr, 31);
    EXPECT_EQ(s->title_mode, k.title_mode);
    EXPECT_EQ(s->fill_attr, 15);
    EXPECT_EQ(s->shadow, k.shadow);
    free_style(&s);
    EXPECT_EQ(s, nullptr);
    free_style(&s);  // an empty reference is accepted
    EXPECT_EQ(s, nullptr);
  }
}

// The last column is left + width - 1. From column 75 a width of 7 ends at 81 and is refused,
// while a width of 6 ends at 80 and fits; from row 20 a height of 7 ends at 26 and 6 at 25. Zero
// and negative sizes share the code for passing the edge.
TEST_F(WindowTest, OpenWindowRefusesCornersOffTheScreenAndWindowsPastTheEdge) {
  ASSERT_EQ(create_style(&style, single_frame_set, 1, 1, 2, 15, 4), 0);
  struct Case {
    int left, top, width, height, code;
  };
  const Case cases[] = {
      {0, 5, 10, 5, win_corner_off_screen},
      {81, 5, 1, 1, win_corner_off_screen},
      {5, 0, 10, 5, win_corner_off_screen},
      {5, 26, 1, 1, win_corner_off_screen},
      {75, 5, 7, 3, win_past_edge},
      {5, 20, 10, 7, win_past_edge},
      {5, 5, 0, 3, win_past_edge},
      {5, 5, 3, -2, win_past_edge},
      {75, 20, 6, 6, 0},  // reaches the last column and row exactly
  };
  fill_pattern();
  std::string before = screen_bytes();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "window at " << k.left << ", " << k.top << " of " << k.width << " x "
                                      << k.height);
    Window sentinel{};
    Window* w = &sentinel;
    // Taken right before the call, so that an unchanged count shows a refusal came before any
    // memory was requested.
    unsigned allocations = allocations_made();
    EXPECT_EQ(open_window(&w, k.left, k.top, k.width, k.height, style), k.code);
    if (k.code != 0) {
      EXPECT_EQ(w, &sentinel);
      EXPECT_EQ(allocations_made(), allocations);
      EXPECT_EQ(screen_bytes(), before);
      continue;
    }
    EXPECT_EQ(w->right, 80);
    EXPECT_EQ(w->bottom, 25);
    close_window(&w);
    EXPECT_EQ(screen_bytes(), before);
  }
}

// With a style the interior loses one cell on each side to the frame: 70 x 10 becomes 68 x 8,
// starting at (7, 9). Without one the interior is the whole window.
TEST_F(WindowTest, RecordFieldsWithAndWithoutStyle) {
  ASSERT_EQ(create_style(&style, single_frame_set, 1, 1, 2, 15, 0), 0);
  ASSERT_EQ(open_window(&window, 6, 8, 70, 10, style), 0);
  EXPECT_EQ(window->left, 6);
  EXPECT_EQ(window->top, 8);
  EXPECT_EQ(window->right, 75);
  EXPECT_EQ(window->bottom, 17);
  EXPECT_EQ(window->inner_left, 7);
  EXPECT_EQ(window->inner_top, 9);
  EXPECT_EQ(window->inner_width, 68);
  EXPECT_EQ(window->inner_height, 8);
  // The origin is one less than the first interior cell, so adding a column or row counted from 1
  // gives the screen position: 6 + 1 is column 7.
  EXPECT_EQ(window->origin_col, 6);
  EXPECT_EQ(window->origin_row, 8);
  // Two bytes per cell, character and attribute. Shadow side 0 adds no cells to the saved area.
  EXPECT_EQ(window->saved_size, 70 * 10 * 2);
  EXPECT_EQ(window->style, style);
  // The pointer is about to be reused, and TearDown can close just the window it holds at the end.
  close_window(&window);

  ASSERT_EQ(open_window(&window, 6, 8, 70, 10, nullptr), 0);
  EXPECT_EQ(window->inner_left, 6);
  EXPECT_EQ(window->inner_top, 8);
  EXPECT_EQ(window->inner_width, 70);
  EXPECT_EQ(window->inner_height, 10);
  EXPECT_EQ(window->origin_col, 5);
  EXPECT_EQ(window->origin_row, 7);
  EXPECT_EQ(window->style, nullptr);
}

// A shadow is two columns wide and one row high, shifted by the same amounts. Side 1 lies left and
// above, 2 right and above, 3 left and below, 4 right and below. For the window (6, 8)-(75, 17),
// side 4 darkens columns 76 and 77 from row 9 to 18, and row 18 from column 8 to 77.
TEST_F(WindowTest, ShadowSidesSaveAndDarkenTheirStrips) {
  struct Case {
    int side;
    int left, top, width, height;
    // The area that must be saved: the window, stretched over the shadow when there is one.
    Rect saved;
    Rect strip_a, strip_b;  // darkened; an empty case has left 0
  };
  const Rect none{0, 0, -1, -1};
  // Where either strip lacks room, both are dropped and the saved area shrinks to the window. With
  // a right column of 79 the shadow would need columns 80 and 81, so it is left out; with 77 it
  // takes 78 and 79. Sides 5 and 0 give no shadow.
  const Case cases[] = {
      {4, 6, 8, 70, 10, {6, 8, 77, 18}, {76, 9, 77, 18}, {8, 18, 77, 18}},
      {1, 6, 8, 70, 10, {4, 7, 75, 17}, {4, 7, 5, 16}, {4, 7, 73, 7}},
      {2, 6, 8, 70, 10, {6, 7, 77, 17}, {76, 7, 77, 16}, {8, 7, 77, 7}},
      {3, 6, 8, 70, 10, {4, 8, 75, 18}, {4, 9, 5, 18}, {4, 18, 73, 18}},
      {1, 2, 8, 20, 5, {2, 8, 21, 12}, none, none},    // no room on the left
      {1, 3, 1, 20, 5, {3, 1, 22, 5}, none, none},     // no room above
      {4, 60, 8, 20, 5, {60, 8, 79, 12}, none, none},  // right column is 79
      {4, 58, 8, 20, 5, {58, 8, 79, 13}, {78, 9, 79, 13}, {60, 13, 79, 13}},
      {4, 6, 21, 20, 5, {6, 21, 25, 25}, none, none},  // bottom row is the last
      {5, 6, 8, 70, 10, {6, 8, 75, 17}, none, none},
      {0, 6, 8, 70, 10, {6, 8, 75, 17}, none, none},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "side " << k.side << " window at " << k.left << ", " << k.top);
    headless_reset();
    fill_pattern();
    std::string before = screen_bytes();
    ASSERT_EQ(create_style(&style, single_frame_set, 1, 1, 2, 15, k.side), 0);
    ASSERT_EQ(open_window(&window, k.left, k.top, k.width, k.height, style), 0);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((Rect{window->save_left, window->save_top, window->save_right, window->save_bottom}), k.saved);
    Rect body{k.left, k.top, k.left + k.width - 1, k.top + k.height - 1};
    expect_framed(body);
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        if (body.contains(c, r)) continue;
        // The two strips share their corner cells, so a cell counts as dark when either one
        // contains it.
        bool dark = k.strip_a.contains(c, r) || k.strip_b.contains(c, r);
        // A shadow changes the attribute and leaves the character, so the pattern's characters are
        // expected under the strips too.
        ASSERT_EQ(char_at(c, r), pattern_char(c, r)) << "at " << c << ", " << r;
        ASSERT_EQ(attr_at(c, r), dark ? 8 : pattern_attr(c, r)) << "at " << c << ", " << r;
      }
    }
    // Closing and freeing inside the loop returns both pointers to null for the next case.
    close_window(&window);
    EXPECT_EQ(screen_bytes(), before);
    free_style(&style);
  }
}

// Screens seen at each command to the timer chip, while a window opens.
struct Recording {
  // A picture is stored when it differs from the one before, and clocks holds, at the same index,
  // the time it was first seen.
  std::vector<std::string> screens;
  std::vector<uint64_t> clocks;
};

// Opening a window waits by reading the timer, and each reading begins with a command to the chip.
// Looking at the screen on those commands therefore catches every frame while it stands still.
// Drawing done after the last command is not recorded.
Recording record_opening(WindowStyle* style, Window** window, int left, int top, int width, int height) {
  Recording rec;
  headless_on_port_write([&](uint16_t p, uint8_t) {
    if (p != port::timer_command) return;
    std::string now = screen_bytes();
    // Many commands fall within one wait; without this test the same frame would be stored again
    // and again.
    if (rec.screens.empty() || rec.screens.back() != now) {
      rec.screens.push_back(now);
      rec.clocks.push_back(headless_clocks_run());
    }
  });
  EXPECT_EQ(open_window(window, left, top, width, height, style), 0);
  // The hook refers to the local recording, so it has to be gone before the function returns.
  headless_on_port_write(nullptr);
  return rec;
}

// The outer rectangle of the frame on a screen, found by its corners.
Rect frame_on(const std::string& screen) {
  // Zeros remain if a corner is absent, and no real cell has that position.
  Rect f{0, 0, 0, 0};
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // Rows follow one another with two bytes per cell, the character first. Cell (6, 8) is at (7
      // * 80 + 5) * 2 = 1130.
      auto ch = static_cast<uint8_t>(screen[static_cast<std::size_t>(((r - 1) * 80 + c - 1) * 2)]);
      if (ch == 0xD5) f.left = c, f.top = r;
      if (ch == 0xBE) f.right = c, f.bottom = r;
    }
  }
  return f;
}

// Every frame is 14 columns and 2 rows larger than the last, growing equally on both sides: 28 x
// 4, 42 x 6, 56 x 8, then the full 70 x 10.
TEST_F(WindowTest, OpeningAnimationGrowsFromTheCentreOneFrameAtATime) {
  fill_rect(1, 1, 80, 25, 7, '.');
  std::string blank = screen_bytes();
  ASSERT_EQ(create_style(&style, single_frame_set, 1, 1, 2, 15, 4), 0);
  // Drops earlier writes, so the list checked at the end begins with the opening itself.
  headless_clear_port_writes();
  Recording rec = record_opening(style, &window, 6, 8, 70, 10);

  // The blank screen, then one screen per frame; the full frame drawn after the
  // timer goes back to square mode changes nothing more until the shadow.
  ASSERT_EQ(rec.screens.size(), 5u);
  EXPECT_EQ(rec.screens[0], blank);
  const Rect frames[] = {{27, 11, 54, 14}, {20, 10, 61, 15}, {13, 9, 68, 16}, {6, 8, 75, 17}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(frame_on(rec.screens[static_cast<std::size_t>(i + 1)]), frames[i]);
    // Each frame waits at least 32 fine ticks of 256 input clocks.
    EXPECT_GE(rec.clocks[static_cast<std::size_t>(i + 1)] - rec.clocks[static_cast<std::size_t>(i)], 32u * 256u);
  }
  expect_framed({6, 8, 75, 17});
  EXPECT_EQ(attr_at(76, 9), 8);

  const std::vector<PortWrite>& writes = headless_port_writes();
  // The ranges below take three writes from each end and would run outside a shorter list.
  ASSERT_GE(writes.size(), 6u);
  // A command to port 0x43 is followed by the low and high bytes of the count on port 0x40. A
  // count of zero means 65536, the longest period. In rate mode the counter falls by one per
  // clock; in square mode it falls by two, so latched values measure time plainly just in the
  // former.
  const std::vector<PortWrite> rate{{0x43, 0x34}, {0x40, 0}, {0x40, 0}};
  const std::vector<PortWrite> square{{0x43, 0x36}, {0x40, 0}, {0x40, 0}};
  EXPECT_EQ(std::vector<PortWrite>(writes.begin(), writes.begin() + 3), rate);
  EXPECT_EQ(std::vector<PortWrite>(writes.end() - 3, writes.end()), square);
  for (std::size_t i = 3; i + 3 < writes.size(); ++i) {
    if (writes[i].port == 0x43) {
      EXPECT_EQ(writes[i].value, 0x00) << "only latches in between";
    }
  }
}

// Shape matters as well as area: 3 x 20 takes nine frames, but 20 x 1 takes none. Sizes too small
// to have an interior must open as well, without animation.
TEST_F(WindowTest, FrameCountFollowsTheStepArithmeticForAnySize) {
  struct Case {
    int width, height, frames;
  };
  const Case cases[] = {
      {80, 25, 12}, {74, 19, 11}, {70, 10, 4}, {42, 5, 1}, {3, 3, 0},
      {2, 2, 0},    {1, 1, 0},    {1, 5, 1},   {3, 20, 9}, {20, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.width << " x " << k.height);
    headless_reset();
    ASSERT_EQ(create_style(&style, single_frame_set, 1, 1, 2, 15, 0), 0);
    Recording rec = record_opening(style, &window, 1, 1, k.width, k.height);
    // The first picture is the screen before any frame, hence the minus one. A window with no
    // frames still yields that picture, because the timer is programmed anyway.
    EXPECT_EQ(static_cast<int>(rec.screens.size()) - 1, k.frames);
    close_window(&window);
    free_style(&style);
  }
}

// The window record also carries the cursor's position and shape from the moment of opening. The
// test changes both, along with the cells, so that closing has something to undo.
TEST_F(WindowTest, CloseWindowPutsBackEveryCellAndTheCursor) {
  fill_pattern();
  set_cursor_shape(0x0607);
  move_cursor(33, 12);
  std::string before = screen_bytes();
  ASSERT_EQ(create_style(&style, single_frame_set, 1, 31, 7, 15, 4), 0);
  ASSERT_EQ(open_window(&window, 20, 5, 30, 12, style), 0);
  EXPECT_EQ(get_cursor_col(), 33);  // opening leaves the cursor alone
  EXPECT_EQ(get_cursor_shape(), 0x0607);
  ASSERT_EQ(place_title(window, "Busy"), 0);
  fill_rect(20, 5, 51, 17, 0x4E, 'x');  // output into the window and its shadow
  set_cursor_shape(0x2000);
  move_cursor(1, 1);

  close_window(&window);
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(get_cursor_col(), 33);
  EXPECT_EQ(get_cursor_row(), 12);
  EXPECT_EQ(get_cursor_shape(), 0x0607);
  EXPECT_EQ(screen_bytes(), before);

  // A second close does nothing at all.
  fill_rect(20, 5, 51, 17, 0x4E, 'x');
  // The area was painted over again first, so a second restore from old cells would show here.
  std::string now = screen_bytes();
  move_cursor(2, 2);
  close_window(&window);
  EXPECT_EQ(screen_bytes(), now);
  EXPECT_EQ(get_cursor_col(), 2);
  close_window(nullptr);
}

// The window (20, 5)-(49, 16) and its shadow make the saved rectangle (20, 5)-(51, 17). Painting
// the whole screen shows that nothing outside it is written.
TEST_F(WindowTest, ClosingRestoresExactlyTheSavedRectangle) {
  fill_pattern();
  ASSERT_EQ(create_style(&style, single_frame_set, 1, 1, 2, 15, 4), 0);
  ASSERT_EQ(open_window(&window, 20, 5, 30, 12, style), 0);
  fill_rect(1, 1, 80, 25, 0x4E, 'x');
  close_window(&window);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // The whole rectangle comes back, including cells the shadow never darkened, such as (51, 5)
      // beside the top right corner.
      bool saved = Rect{20, 5, 51, 17}.contains(c, r);
      ASSERT_EQ(char_at(c, r), saved ? pattern_char(c, r) : 'x') << c << ", " << r;
      ASSERT_EQ(attr_at(c, r), saved ? pattern_attr(c, r) : 0x4E) << c << ", " << r;
    }
  }
}

// A null style is a valid request: the record still keeps cells and cursor, which makes it a way
// to save and restore the full screen.
TEST_F(WindowTest, WindowWithoutStyleOnlySavesTheArea) {
  fill_pattern();
  set_cursor_shape(0x0D0E);
  move_cursor(70, 20);
  std::string before = screen_bytes();
  headless_clear_port_writes();
  ASSERT_EQ(open_window(&window, 1, 1, 80, 25, nullptr), 0);
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_TRUE(headless_port_writes().empty());  // no animation
  // A missing style and a missing window have different codes, and neither call may draw.
  EXPECT_EQ(place_title(window, "x"), win_no_style);
  EXPECT_EQ(place_title(nullptr, "x"), win_no_window);
  fill_rect(1, 1, 80, 25, 7, ' ');
  set_cursor_shape(0x2000);
  move_cursor(1, 1);
  close_window(&window);
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(get_cursor_shape(), 0x0D0E);
  EXPECT_EQ(get_cursor_col(), 70);
  EXPECT_EQ(get_cursor_row(), 20);
}

// Modes 1 to 3 put the title left, centred and right in the top edge, 4 to 6 likewise in the
// bottom edge. Columns 11 to 30 leave 18 cells between the corners, so longer titles keep their
// first 18 characters. Centring "Title" leaves 13 cells, 7 before it and 6 after, hence column 19.
TEST_F(WindowTest, PlaceTitleInEachMode) {
  struct Case {
    int mode;
    int left, width;
    const char* title;
    int row, column;
    const char* shown;
  };
  // Windows from row 5 to row 10.
  const Case cases[] = {
      {1, 11, 20, "Title", 5, 12, "Title"},
      {2, 11, 20, "Title", 5, 19, "Title"},
      {3, 11, 20, "Title", 5, 25, "Title"},
      {3, 21, 20, "abc", 5, 37, "abc"},  // right column 40: columns 37 to 39
      {4, 11, 20, "Title", 10, 12, "Title"},
      {5, 11, 20, "Title", 10, 19, "Title"},
      {6, 11, 20, "Title", 10, 25, "Title"},
      {1, 11, 20, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 5, 12, "ABCDEFGHIJKLMNOPQR"},
      {2, 11, 20, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 5, 12, "ABCDEFGHIJKLMNOPQR"},
      {6, 11, 20, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 10, 12, "ABCDEFGHIJKLMNOPQR"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << k.mode << " title " << k.title);
    headless_reset();
    ASSERT_EQ(create_style(&style, single_frame_set, 1, 31, k.mode, 15, 0), 0);
    ASSERT_EQ(open_window(&window, k.left, 5, k.width, 6, style), 0);
    std::string text = k.title;
    ASSERT_EQ(place_title(window, text.c_str()), 0);
    // The cut must happen on the screen and not in the caller's string.
    EXPECT_EQ(text, k.title);
    int n = static_cast<int>(std::string(k.shown).size());
    EXPECT_EQ(row_text(k.row, k.column, n), k.shown);
    for (int c = k.column; c < k.column + n; ++c) EXPECT_EQ(attr_at(c, k.row), 31);
    // The corners and the cells beside the title keep the frame.
    EXPECT_EQ(attr_at(k.column - 1, k.row), 1);
    // For a title that fills the edge these two cells are the corners, columns 11 and 30.
    EXPECT_EQ(attr_at(k.column + n, k.row), 1);
    // Titles in the frame take no interior row, so the origin stays put, unlike in mode 7.
    EXPECT_EQ(window->origin_row, 5);
    close_window(&window);
    free_style(&style);
  }
}

// The window covers rows 5 to 12. The title takes row 6 and the separator row 7, which leaves rows
// 8 to 11, four of the original six, for output.
TEST_F(WindowTest, PlaceTitleModeSevenDrawsADoubleSeparatorAndMovesTheOrigin) {
  ASSERT_EQ(create_style(&style, single_frame_set, 1, 31, 7, 15, 0), 0);
  ASSERT_EQ(open_window(&window, 11, 5, 20, 8, style), 0);
  ASSERT_EQ(place_title(window, "Title"), 0);
  EXPECT_EQ(row_text(6, 19, 5), "Title");
  EXPECT_EQ(attr_at(19, 6), 31);
  // Two tees and 18 line characters span all 20 columns, so the separator replaces the frame's
  // side characters in that row.
  std::string separator = "\xCC" + std::string(18, '\xCD') + "\xB9";
  EXPECT_EQ(row_text(7, 11, 20), separator);
  for (int c = 11; c <= 30; ++c) EXPECT_EQ(attr_at(c, 7), 1);
  EXPECT_EQ(char_at(11, 6), 0xB3);  // the frame's own set stays on the edges
  // Window-relative row 1 is screen row 8, and the interior ends above the frame.
  EXPECT_EQ(window->origin_row + 1, 8);
  EXPECT_EQ(window->inner_height, 4);
  EXPECT_EQ(window->origin_row + window->inner_height, 11);
}

// Tees replace the first and last cell of a line; without them the line character runs to both
// ends. Each line here is four cells long.
TEST_F(WindowTest, SeparatorLines) {
  struct Case {
    bool vertical, tees;
    std::vector<uint8_t> cells;  // from column 10 (or row 3) on
  };
  const Case cases[] = {
      {false, true, {0xC6, 0xCD, 0xCD, 0xB5}},
      {false, false, {0xCD, 0xCD, 0xCD, 0xCD}},
      {true, true, {0xD1, 0xB3, 0xB3, 0xCF}},
      {true, false, {0xB3, 0xB3, 0xB3, 0xB3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.vertical ? "vertical" : "horizontal") << (k.tees ? " with tees" : ""));
    fill_rect(1, 1, 80, 25, 7, '.');
    if (k.vertical) draw_vline(10, 3, 6, 9, single_frame_set, k.tees);
    else draw_hline(10, 13, 3, 9, single_frame_set, k.tees);
    for (int i = 0; i < 4; ++i) {
      int c = k.vertical ? 10 : 10 + i, r = k.vertical ? 3 + i : 3;
      EXPECT_EQ(char_at(c, r), k.cells[static_cast<std::size_t>(i)]);
      EXPECT_EQ(attr_at(c, r), 9);
    }
    // The cells just past each end must keep the background, which catches a line that is one cell
    // too long.
    EXPECT_EQ(char_at(k.vertical ? 10 : 14, k.vertical ? 7 : 3), '.');
    EXPECT_EQ(char_at(k.vertical ? 10 : 9, k.vertical ? 2 : 3), '.');
  }
}

// Running out of memory sets the caller's reference to null, whereas refused arguments leave it as
// it was. The failure number counts from the moment it is set and strikes once, so the
// create_style that follows succeeds.
TEST_F(WindowTest, FailedAllocationsLeaveNothingBehind) {
  fail_allocation_number(1);
  WindowStyle sentinel{};
  WindowStyle* s = &sentinel;
  EXPECT_EQ(create_style(&s, single_frame_set, 1, 1, 2, 15, 4), win_no_memory);
  EXPECT_EQ(s, nullptr);

  ASSERT_EQ(create_style(&style, single_frame_set, 1, 1, 2, 15, 4), 0);
  fill_pattern();
  std::string before = screen_bytes();
  for (unsigned n : {1u, 2u}) {  // the window record, then its saved cells
    SCOPED_TRACE(::testing::Message() << "allocation " << n);
    Window dummy{};
    Window* w = &dummy;
    fail_allocation_number(n);
    EXPECT_EQ(open_window(&w, 6, 8, 70, 10, style), win_no_memory);
    EXPECT_EQ(w, nullptr);
    // Both allocations come before any drawing, so a failure cannot leave half a frame on the
    // screen.
    EXPECT_EQ(screen_bytes(), before);
  }
  fail_allocation_number(0);
  EXPECT_EQ(open_window(&window, 6, 8, 70, 10, style), 0);
}

}  // namespace
}  // namespace cvx
