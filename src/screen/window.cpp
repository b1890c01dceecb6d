/*
 * Draws framed text windows straight onto the screen and puts back what they covered. open_window
 * checks the rectangle, widens the area to save when a shadow fits, copies those cells and the
 * cursor state into a Window, and then draws through explode_window and darken_shadow;
 * close_window writes the copy back and frees it. A Window only points at its style, so the style
 * has to outlive any place_title call on it. Because a window restores exactly the cells it found,
 * overlapping windows must be closed in the reverse order of opening.
 */
#include "screen/window.h"

#include <new>

#include "platform/deferred_drawing.h"
#include "platform/pc.h"
#include "timing/ticks.h"

namespace cvx {

// Fifteen frame characters and the closing NUL fill each array, so a set also passes
// create_style's length check.
const char single_frame_set[16] = "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3\xC6\xCD\xB5\xD1\xB3\xCF\xD8";
const char double_frame_set[16] = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA\xCC\xCD\xB9\xCB\xBA\xCA\xCE";

namespace {

constexpr Attribute shadow_attr = 8;
constexpr uint32_t fine_ticks_per_frame = 32;

// The values are offsets into a frame set, so their order must stay that of the sets; the cross at
// offset 14 is not drawn by any function here and has no name.
enum FramePiece {
  top_left,
  top_edge,
  top_right,
  right_edge,
  bottom_right,
  bottom_edge,
  bottom_left,
  left_edge,
  left_tee,
  hline,
  right_tee,
  top_tee,
  vline,
  bottom_tee,
};

uint8_t piece(const char* set, FramePiece p) { return static_cast<uint8_t>(set[p]); }

int16_t i16(int value) { return static_cast<int16_t>(value); }

// Whether the shadow of this side fits on the screen; a side that does not fit
// gives no shadow at all, and unknown sides are none.
bool shadow_fits(int side, int left, int top, int right, int bottom, int columns, int rows) {
  // The limits leave room for two columns and one row: on 80 columns a right edge of 78 puts the
  // shadow in 79 and 80, while 79 gives none.
  switch (side) {
    case shadow_up_left:
      return left > 2 && top > 1;
    case shadow_up_right:
      return right < columns - 1 && top > 1;
    case shadow_down_left:
      return left > 2 && bottom < rows;
    case shadow_down_right:
      return right < columns - 1 && bottom < rows;
    default:
      return false;
  }
}

// Expects the save edges to equal the window's own already, and a side that shadow_fits accepted;
// otherwise the saved rectangle would reach off the screen.
void grow_by_shadow(Window& w, int side) {
  if (side == shadow_up_left || side == shadow_down_left) w.save_left = i16(w.left - 2);
  if (side == shadow_up_right || side == shadow_down_right) w.save_right = i16(w.right + 2);
  if (side == shadow_up_left || side == shadow_up_right) w.save_top = i16(w.top - 1);
  if (side == shadow_down_left || side == shadow_down_right) w.save_bottom = i16(w.bottom + 1);
}

// The part of the shifted rectangle that lies outside the window: the column strip
// first, then the row.
void darken_shadow(const Window& w, int side) {
  // Only attributes change, so the text under the shadow stays readable. For a window from (10, 5)
  // to (30, 10) with its shadow down right, the strip is columns 31-32 of rows 6-11 and the row is
  // columns 12-32 of row 11; the shared corner is just set twice.
  int l = w.left, t = w.top, r = w.right, b = w.bottom;
  switch (side) {
    case shadow_up_left:
      set_rect_attr(l - 2, t - 1, l - 1, b - 1, shadow_attr);
      set_rect_attr(l - 2, t - 1, r - 2, t - 1, shadow_attr);
      break;
    case shadow_up_right:
      set_rect_attr(r + 1, t - 1, r + 2, b - 1, shadow_attr);
      set_rect_attr(l + 2, t - 1, r + 2, t - 1, shadow_attr);
      break;
    case shadow_down_left:
      set_rect_attr(l - 2, t + 1, l - 1, b + 1, shadow_attr);
      set_rect_attr(l - 2, b + 1, r - 2, b + 1, shadow_attr);
      break;
    case shadow_down_right:
      set_rect_attr(r + 1, t + 1, r + 2, b + 1, shadow_attr);
      set_rect_attr(l + 2, b + 1, r + 2, b + 1, shadow_attr);
      break;
    default:
      break;
  }
}

// A busy wait: the first reading, taken against 0, becomes the mark the later ones are measured
// from.
void wait_one_frame() {
  uint32_t start = fine_elapsed(0);
  while (fine_elapsed(start) < fine_ticks_per_frame) {
  }
}

void frame_and_clear(int left, int top, int right, int bottom, Attribute frame_attr, Attribute fill_attr,
                     const char* set) {
  // Clearing the interior also wipes the smaller frame left by the previous animation step.
  draw_frame(left, top, right, bottom, frame_attr, set);
  fill_rect(left + 1, top + 1, right - 1, bottom - 1, fill_attr, ' ');
}

// The first length characters of a text, as put_text would write them.
void put_cells(int column, int row, Attribute attr, const char* text, int length) {
  for (int i = 0; i < length; ++i) fill_run(column + i, row, attr, 1, static_cast<uint8_t>(text[i]));
}

}  // namespace

// A rejected frame or title mode leaves *style untouched, while a failed allocation sets it to
// nullptr.
int create_style(WindowStyle** style, const char* frame, int frame_attr, int title_attr, int title_mode, int fill_attr,
                 int shadow) {
  if (text_length(frame) != 15) return win_bad_frame;
  if (title_mode < 1 || title_mode > 7) return win_bad_title_mode;
  void* block = pc_alloc(sizeof(WindowStyle));
  if (!block) {
    *style = nullptr;
    return win_no_memory;
  }
  WindowStyle* s = new (block) WindowStyle{};
  // The sixteenth byte is the NUL that the length check has established.
  for (int i = 0; i < 16; ++i) s->frame_chars[i] = frame[i];
  s->frame_attr = i16(frame_attr);
  s->title_attr = i16(title_attr);
  s->title_mode = i16(title_mode);
  s->fill_attr = i16(fill_attr);
  s->shadow = i16(shadow);
  *style = s;
  return 0;
}

// Windows still holding this style keep the old pointer, so no title may be placed on them
// afterwards.
void free_style(WindowStyle** style) {
  if (!style || !*style) return;
  pc_free(*style);
  *style = nullptr;
}

int open_window(Window** window, int left, int top, int width, int height, WindowStyle* style) {
  int columns = screen_columns();
  int rows = screen_rows();
  if (left < 1 || left > columns || top < 1 || top > rows) return win_corner_off_screen;
  // Edges are inclusive: left 10 and width 20 give right 29.
  int right = left + width - 1;
  int bottom = top + height - 1;
  // A window of no cells (or fewer) has nothing to save or draw; refused like one
  // that does not fit rather than sizing a buffer from a negative count.
  if (right > columns || bottom > rows || width < 1 || height < 1) return win_past_edge;
  // What it saves is what the screen shows.
  draw_deferred();

  void* block = pc_alloc(sizeof(Window));
  if (!block) {
    *window = nullptr;
    return win_no_memory;
  }
  Window* w = new (block) Window{};
  // A frame takes one cell on each side; without a style the interior is the whole window. With
  // left 10 and a frame, origin_col is 10, so relative column 1 lands on screen column 11.
  int border = style ? 1 : 0;
  w->left = i16(left);
  w->top = i16(top);
  w->width = i16(width);
  w->height = i16(height);
  w->right = i16(right);
  w->bottom = i16(bottom);
  w->inner_left = i16(left + border);
  w->inner_top = i16(top + border);
  w->inner_width = i16(width - 2 * border);
  w->inner_height = i16(height - 2 * border);
  w->origin_col = i16(left - 1 + border);
  w->origin_row = i16(top - 1 + border);
  w->save_left = w->left;
  w->save_top = w->top;
  w->save_right = w->right;
  w->save_bottom = w->bottom;

  int shadow = 0;
  if (style && shadow_fits(style->shadow, left, top, right, bottom, columns, rows)) {
    shadow = style->shadow;
    grow_by_shadow(*w, shadow);
  }

  // The size includes the shadow: a 20 x 5 window with one saves 22 x 6 cells, 264 bytes.
  int save_width = w->save_right - w->save_left + 1;
  int save_height = w->save_bottom - w->save_top + 1;
  w->saved_size = static_cast<int32_t>(save_width) * save_height * cell_bytes;
  w->saved_cells = static_cast<uint8_t*>(pc_alloc(static_cast<std::size_t>(w->saved_size)));
  if (!w->saved_cells) {
    pc_free(w);
    *window = nullptr;
    return win_no_memory;
  }

  w->saved_cursor_col = i16(get_cursor_col());
  w->saved_cursor_row = i16(get_cursor_row());
  w->saved_cursor_shape = get_cursor_shape();
  // This has to come before any drawing, or closing would bring back parts of the window itself.
  save_rect(w->save_left, w->save_top, w->save_right, w->save_bottom, w->saved_cells);
  w->style = style;

  if (style) {
    explode_window(left, top, right, bottom, static_cast<Attribute>(style->frame_attr),
                   static_cast<Attribute>(style->fill_attr), style->frame_chars);
    darken_shadow(*w, shadow);
  }
  *window = w;
  return 0;
}

void close_window(Window** window) {
  if (!window || !*window) return;
  draw_deferred();
  Window* w = *window;
  int save_width = w->save_right - w->save_left + 1;
  int save_height = w->save_bottom - w->save_top + 1;
  // The stride is worked out from the same save edges as when saving, so those fields must not
  // change while the window is open.
  restore_rect(1, 1, save_width, save_height, w->save_left, w->save_top, w->saved_cells, save_width);
  set_cursor_shape(w->saved_cursor_shape);
  move_cursor(w->saved_cursor_col, w->saved_cursor_row);
  // The cell buffer goes first because its pointer lives in the Window. The style is not freed
  // here; it stays the caller's.
  pc_free(w->saved_cells);
  pc_free(w);
  *window = nullptr;
}

// With title_own_line each call moves the origin and shrinks the interior again, so such a title
// should be placed once per window.
int place_title(Window* window, const char* text) {
  if (!window) return win_no_window;
  const WindowStyle* style = window->style;
  if (!style) return win_no_style;

  // At most width - 2 characters are shown, written cell by cell from the caller's
  // text so that it stays as it is.
  int room = window->width - 2;
  int length = text_length(text);
  if (length > room) length = room > 0 ? room : 0;

  int l = window->left, r = window->right, t = window->top, b = window->bottom;
  // For edges 10 and 29 and a text of 6, this is 10 + 13 / 2 + 1 = 17, leaving six cells free on
  // each side inside the corners.
  int centred = l + (r - l - length) / 2 + 1;
  Attribute attr = static_cast<Attribute>(style->title_attr);
  switch (style->title_mode) {
    case title_top_left:
      put_cells(l + 1, t, attr, text, length);
      break;
    case title_top_centre:
      put_cells(centred, t, attr, text, length);
      break;
    case title_top_right:
      put_cells(r - length, t, attr, text, length);
      break;
    case title_bottom_left:
      put_cells(l + 1, b, attr, text, length);
      break;
    case title_bottom_centre:
      put_cells(centred, b, attr, text, length);
      break;
    case title_bottom_right:
      put_cells(r - length, b, attr, text, length);
      break;
    case title_own_line:
      // The line uses the double set whatever the style's frame is. With the top at 5, the title
      // is in row 6, the line in row 7, and relative row 1 moves from 6 to 8.
      draw_hline(l, r, t + 2, static_cast<Attribute>(style->frame_attr), double_frame_set, true);
      put_cells(centred, t + 1, attr, text, length);
      window->origin_row = i16(window->origin_row + 2);
      window->inner_height = i16(window->inner_height - 2);
      break;
    default:
      break;
  }
  return 0;
}

void draw_frame(int left, int top, int right, int bottom, Attribute attr, const char* frame_set) {
  fill_run(left, top, attr, 1, piece(frame_set, top_left));
  // The edges stop short of the corners, which are written separately: from 10 to 29 the run is 18
  // cells.
  fill_run(left + 1, top, attr, right - left - 1, piece(frame_set, top_edge));
  fill_run(right, top, attr, 1, piece(frame_set, top_right));
  fill_rect(left, top + 1, left, bottom - 1, attr, piece(frame_set, left_edge));
  fill_rect(right, top + 1, right, bottom - 1, attr, piece(frame_set, right_edge));
  fill_run(left, bottom, attr, 1, piece(frame_set, bottom_left));
  fill_run(left + 1, bottom, attr, right - left - 1, piece(frame_set, bottom_edge));
  fill_run(right, bottom, attr, 1, piece(frame_set, bottom_right));
}

void draw_hline(int left, int right, int row, Attribute attr, const char* frame_set, bool with_tees) {
  if (!with_tees) {
    fill_run(left, row, attr, right - left + 1, piece(frame_set, hline));
    return;
  }
  // The tees replace the frame's own side pieces at both ends, so left and right must be the
  // frame's columns, not the interior's.
  fill_run(left, row, attr, 1, piece(frame_set, left_tee));
  fill_run(right, row, attr, 1, piece(frame_set, right_tee));
  fill_run(left + 1, row, attr, right - left - 1, piece(frame_set, hline));
}

void draw_vline(int column, int top, int bottom, Attribute attr, const char* frame_set, bool with_tees) {
  if (!with_tees) {
    fill_rect(column, top, column, bottom, attr, piece(frame_set, vline));
    return;
  }
  fill_run(column, top, attr, 1, piece(frame_set, top_tee));
  fill_run(column, bottom, attr, 1, piece(frame_set, bottom_tee));
  fill_rect(column, top + 1, column, bottom - 1, attr, piece(frame_set, vline));
}

void explode_window(int left, int top, int right, int bottom, Attribute frame_attr, Attribute fill_attr,
                    const char* frame_set) {
  int width = right - left + 1;
  int height = bottom - top + 1;
  // Columns gained per row gained, so that both directions finish at about the same time: 40 x 10
  // gives step 4 with h and v both 4. A window taller than wide gets step 1.
  int step = height > 0 ? width / height : 0;
  if (step < 1) step = 1;
  // Counts below 0 (windows under 2 cells) mean no steps, so the loop always ends.
  int h = width / (2 * step) - 1;
  int v = height / 2 - 1;
  if (h < 0) h = 0;
  if (v < 0) v = 0;
  // Starting exactly h steps and v rows inside the edges makes the loop end on them: for 40 x 10
  // it starts 8 x 2, and the first frame drawn is 16 x 4.
  int l = left + h * step, r = right - h * step;
  int t = top + v, b = bottom - v;

  // The timer mode is changed only for the paced loop; leaving the loop early would skip putting
  // it back.
  set_timer_rate_mode();
  // The two counts run out independently; once one is 0, that direction stays at full size while
  // the other goes on growing.
  while (h != 0 || v != 0) {
    wait_one_frame();
    if (h != 0) {
      --h;
      l -= step;
      r += step;
    }
    if (v != 0) {
      --v;
      --t;
      ++b;
    }
    frame_and_clear(l, t, r, b, frame_attr, fill_attr, frame_set);
  }
  set_timer_square_mode();
  // Small windows, such as 3 x 3, have no steps at all and are drawn only here.
  frame_and_clear(left, top, right, bottom, frame_attr, fill_attr, frame_set);
}

}  // namespace cvx
