// Windows on the text screen: a style (frame set, colours, title place, shadow side)
// and windows that save what lies beneath them, open with a growing-frame animation
// and put the screen and cursor back when they close.
#pragma once
#include <cstdint>

#include "screen/cells.h"

namespace cvx {

// Result codes of the window layer.
constexpr int win_no_memory = -1;
constexpr int win_corner_off_screen = -2;
constexpr int win_past_edge = -3;
constexpr int win_no_style = -4;
constexpr int win_bad_frame = -5;
constexpr int win_bad_title_mode = -6;
constexpr int win_no_window = -7;

// Where a style puts a window's title (see place_title): in the top or bottom line
// at the left, the centre or the right, or centred on a line of its own under the
// top line, with a double line below it.
constexpr int title_top_left = 1;
constexpr int title_top_centre = 2;
constexpr int title_top_right = 3;
constexpr int title_bottom_left = 4;
constexpr int title_bottom_centre = 5;
constexpr int title_bottom_right = 6;
constexpr int title_own_line = 7;

// The side a style's shadow falls to: two columns and one row, in dark grey.
constexpr int shadow_none = 0;
constexpr int shadow_up_left = 1;
constexpr int shadow_up_right = 2;
constexpr int shadow_down_left = 3;
constexpr int shadow_down_right = 4;

// Frame sets, in the order top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left, left tee, separator, right tee, top tee, vertical line,
// bottom tee, cross (code page 437).
extern const char single_frame_set[16];  // double horizontal, single vertical lines
extern const char double_frame_set[16];  // all lines double

struct WindowStyle {
  char frame_chars[16];
  int16_t frame_attr;
  int16_t title_attr;
  int16_t title_mode;  // title_top_left .. title_own_line
  int16_t fill_attr;
  int16_t shadow;  // shadow_none .. shadow_down_right
};

struct Window {
  int16_t left, top;
  int16_t inner_left, inner_top;
  int16_t right, bottom;
  int16_t width, height;
  int16_t origin_col, origin_row;  // added to window-relative positions
  int16_t inner_width, inner_height;
  int16_t save_left, save_top, save_right, save_bottom;
  uint8_t* saved_cells;
  int32_t saved_size;  // bytes
  uint16_t saved_cursor_shape;
  int16_t saved_cursor_col, saved_cursor_row;
  WindowStyle* style;
};

// 0, -5 (frame string not 15 characters), -6 (title mode not 1..7) or -1.
int create_style(WindowStyle** style, const char* frame, int frame_attr, int title_attr, int title_mode, int fill_attr,
                 int shadow);
void free_style(WindowStyle** style);
// 0, -2, -3 or -1. Without a style nothing is drawn; the area is only saved.
int open_window(Window** window, int left, int top, int width, int height, WindowStyle* style);
void close_window(Window** window);
// 0, -7 (no window) or -4 (no style).
int place_title(Window* window, const char* text);

void draw_frame(int left, int top, int right, int bottom, Attribute attr, const char* frame_set);
void draw_hline(int left, int right, int row, Attribute attr, const char* frame_set, bool with_tees);
void draw_vline(int column, int top, int bottom, Attribute attr, const char* frame_set, bool with_tees);
// The opening animation: the frame grows from the centre, paced by the fine clock.
void explode_window(int left, int top, int right, int bottom, Attribute frame_attr, Attribute fill_attr,
                    const char* frame_set);

}  // namespace cvx
