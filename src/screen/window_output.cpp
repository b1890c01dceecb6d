/*
 * Writes text, attributes and fills inside a window and scrolls screen rectangles. The window_
 * functions share one pattern: inside rejects a null window or a position off the interior, the
 * length is cut at the right edge where there is one, and origin_col and origin_row turn the
 * position into a screen position. Scrolling and recolouring then work directly on the cells of
 * the displayed page, a character byte followed by an attribute byte.
 */
#include "screen/window_output.h"

#include <cstring>

#include "platform/pc.h"

namespace cvx {
namespace {

// A target off the page is skipped. A source off the page yields a space in attr, so blanks move
// in from beyond the screen.
void copy_cell(const DisplayedPage& p, int to_col, int to_row, int from_col, int from_row, Attribute attr) {
  uint8_t* to = page_cell_at(p, to_col, to_row);
  if (!to) return;
  const uint8_t* from = page_cell_at(p, from_col, from_row);
  to[0] = from ? from[0] : ' ';
  to[1] = from ? from[1] : attr;
}

void blank_cell(const DisplayedPage& p, int column, int row, Attribute attr) {
  if (uint8_t* cell = page_cell_at(p, column, row)) {
    cell[0] = ' ';
    cell[1] = attr;
  }
}

// The null test comes first, which is why callers can pass a window that was never opened and get
// the same result as for a position outside.
bool inside(const Window* w, int column, int row) {
  return w && column >= 1 && column <= w->inner_width && row >= 1 && row <= w->inner_height;
}

// The text cut to end at the interior's right edge, written through a copy so that the
// caller's text stays as it is.
void put_window_text(const Window* w, int column, int row, const char* text, bool with_attr, Attribute attr) {
  if (!inside(w, column, row) || !text || !text[0]) return;
  std::size_t length = std::strlen(text);
  char* copy = static_cast<char*>(pc_alloc(length + 1));
  if (!copy) return;
  std::memcpy(copy, text, length + 1);
  // Counts the cell at column itself: inner_width 14 and column 3 leave 12 characters. inside has
  // already ensured that this is at least 1.
  std::size_t room = static_cast<std::size_t>(w->inner_width - column + 1);
  if (length > room) copy[room] = '\0';
  int screen_col = column + w->origin_col;
  int screen_row = row + w->origin_row;
  if (with_attr) {
    put_text(screen_col, screen_row, attr, copy);
  } else {
    put_chars(screen_col, screen_row, copy);
  }
  pc_free(copy);
}

// Expects a column that passed inside, so that room is at least 1.
int cut_to_row(const Window* w, int column, int n) {
  int room = w->inner_width - column + 1;
  return n > room ? room : n;
}

}  // namespace

void scroll_rect(int left, int top, int right, int bottom, Attribute attr, int direction, int n) {
  int width = right - left + 1;
  int height = bottom - top + 1;
  if (width < 1 || height < 1) return;
  DisplayedPage p = displayed_page();
  switch (static_cast<uint8_t>(direction)) {
    case scroll_up:
      if (n < 1) return;
      if (n > height) n = height;
      // Runs from the top down so that each source row is read before it is overwritten. With rows
      // 1..5 and n = 2, rows 1..3 take rows 3..5, and rows 4 and 5 are then blanked. When n equals
      // the height nothing is copied and the whole rectangle is blanked.
      for (int r = top; r <= bottom - n; ++r) {
        for (int c = left; c <= right; ++c) copy_cell(p, c, r, c, r + n, attr);
      }
      for (int r = bottom - n + 1; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) blank_cell(p, c, r, attr);
      }
      break;
    case scroll_down:
      if (n < 1) return;
      if (n > height) n = height;
      // From the bottom up, for the same reason: the source now lies above the target.
      for (int r = bottom; r >= top + n; --r) {
        for (int c = left; c <= right; ++c) copy_cell(p, c, r, c, r - n, attr);
      }
      for (int r = top + n - 1; r >= top; --r) {
        for (int c = left; c <= right; ++c) blank_cell(p, c, r, attr);
      }
      break;
    case scroll_left:
      if (n < 1) return;
      if (n > width) n = width;
      for (int r = top; r <= bottom; ++r) {
        // Left to right, because the source column is to the right of the target and must still
        // hold its old cell.
        for (int c = left; c <= right - n; ++c) copy_cell(p, c, r, c + n, r, attr);
        for (int c = right - n + 1; c <= right; ++c) blank_cell(p, c, r, attr);
      }
      break;
    case scroll_right:
      if (n < 1) return;
      if (n > width) n = width;
      for (int r = bottom; r >= top; --r) {
        // Right to left, since the source is on the left here.
        for (int c = right; c >= left + n; --c) copy_cell(p, c, r, c - n, r, attr);
        for (int c = left; c <= left + n - 1; ++c) blank_cell(p, c, r, attr);
      }
      break;
    default:
      break;
  }
}

void set_attr_run(int column, int row, Attribute attr, int n) {
  DisplayedPage p = displayed_page();
  if (row > p.rows || column > p.columns || n < 1) return;
  // Like the other runs: cells left of column 1 are dropped, not taken from the row above.
  long skip = column < 1 ? 1 - column : 0;
  // A running cell index lets the run pass into the next row. On 80 columns, row 2, column 79 and
  // n = 4 start at index 80 + 78 = 158 and colour the last two cells of row 2 and the first two of
  // row 3. With column -1 and n = 5, skip is 2 and columns 1..3 are coloured.
  long first = static_cast<long>(row - 1) * p.columns + (column < 1 ? 0 : column - 1);
  for (long i = 0; i < n - skip; ++i) {
    long index = first + i;
    if (index >= p.cell_count) break;
    if (uint8_t* cell = page_cell(p, index)) cell[1] = attr;
  }
}

int window_check_point(const Window* window, int column, int row) { return inside(window, column, row) ? 0 : -1; }

void window_put_text(const Window* window, int column, int row, Attribute attr, const char* text) {
  put_window_text(window, column, row, text, true, attr);
}

void window_put_chars(const Window* window, int column, int row, const char* text) {
  put_window_text(window, column, row, text, false, 0);
}

int window_set_attr_run(const Window* window, int column, int row, Attribute attr, int n) {
  if (!inside(window, column, row)) return -1;
  // Without the cut, set_attr_run would carry on past the frame and into the next screen row.
  n = cut_to_row(window, column, n);
  int screen_row = row + window->origin_row;
  if (screen_row > screen_rows()) return 0;
  set_attr_run(column + window->origin_col, screen_row, attr, n);
  return 0;
}

void window_fill_run(const Window* window, int column, int row, Attribute attr, int n, uint8_t ch) {
  if (!inside(window, column, row) || n < 1) return;
  fill_run(column + window->origin_col, row + window->origin_row, attr, cut_to_row(window, column, n), ch);
}

int window_scroll(const Window* window, int left, int top, int right, int bottom, Attribute attr, int direction,
                  int n) {
  // Two corners inside put the whole rectangle inside. Reversed corners pass as well; scroll_rect
  // then moves nothing and the result is still 0.
  if (!inside(window, left, top) || !inside(window, right, bottom)) return -1;
  scroll_rect(left + window->origin_col, top + window->origin_row, right + window->origin_col,
              bottom + window->origin_row, attr, direction, n);
  return 0;
}

int window_move_cursor(const Window* window, int column, int row) {
  if (!inside(window, column, row)) return -1;
  move_cursor(column + window->origin_col, row + window->origin_row);
  return 0;
}

}  // namespace cvx
