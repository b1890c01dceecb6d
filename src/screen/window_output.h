// Output inside an open window, in coordinates relative to its interior (column 1,
// row 1 is the first interior cell), cut at the interior's right edge; and the two
// screen-level operations underneath: scrolling a rectangle and recolouring a run.
#pragma once
#include <cstdint>

#include "screen/cells.h"
#include "screen/window.h"

namespace cvx {

// Scroll directions; only the low byte of a direction counts, other values do nothing.
constexpr int scroll_up = 0;     // contents move up, blank rows enter at the bottom
constexpr int scroll_down = 1;   // contents move down, blank rows enter at the top
constexpr int scroll_left = 2;   // contents move left, blank columns enter at the right
constexpr int scroll_right = 3;  // contents move right, blank columns enter at the left

// Moves the cells of the screen rectangle n rows or columns in the direction and fills
// the cells left behind with spaces in the attribute. n is taken into 1..height for up
// and down and 0..width for left and right (below that nothing moves). Cells off the
// screen are neither read nor written; blanks enter where they would have come from.
void scroll_rect(int left, int top, int right, int bottom, Attribute attr, int direction, int n);
// Sets the attribute of n cells from (column, row) on, going on into the next rows and
// keeping the characters; nothing when the start is past the last row or column or n < 1.
void set_attr_run(int column, int row, Attribute attr, int n);

// 0 when 1 <= column <= inner_width and 1 <= row <= inner_height, else -1.
int window_check_point(const Window* window, int column, int row);
// A text at a window position, in the attribute or keeping the attributes on the
// screen, cut at the interior edge; nothing when the position is outside, the text is
// missing or empty, or there is no memory for the cut copy.
void window_put_text(const Window* window, int column, int row, Attribute attr, const char* text);
void window_put_chars(const Window* window, int column, int row, const char* text);
// The attribute of n cells from the position, cut at the interior edge: 0, or -1 when
// the position is outside.
int window_set_attr_run(const Window* window, int column, int row, Attribute attr, int n);
// n cells of the character in the attribute from the position, cut at the interior
// edge; nothing when the position is outside.
void window_fill_run(const Window* window, int column, int row, Attribute attr, int n, uint8_t ch);
// scroll_rect on a rectangle of window positions: 0, or -1 (nothing scrolled) when a
// corner is outside.
int window_scroll(const Window* window, int left, int top, int right, int bottom, Attribute attr, int direction, int n);
// Puts the cursor at a window position: 0, or -1 when the position is outside.
int window_move_cursor(const Window* window, int column, int row);

}  // namespace cvx
