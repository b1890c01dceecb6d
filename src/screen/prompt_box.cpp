/*
 * Asks a one-line question in a framed window and blocks until an accepted key is typed.
 * prompt_box sizes the box from the text, has open_prompt_window build a style and a window,
 * prints inside the frame and loops on wait_key. The style is a separate allocation that
 * close_window leaves alone, so close_prompt_window has to release both.
 */
#include "screen/prompt_box.h"

#include "platform/keyboard.h"
#include "screen/window_output.h"

namespace cvx {
namespace {

constexpr int prompt_rows = 3;
constexpr int text_margin = 2;  // blank interior columns on either side of the text

bool accepts(const char* keys, uint8_t code) {
  for (const char* k = keys; *k; ++k) {
    if (static_cast<uint8_t>(*k) == code) return true;
  }
  return false;
}

}  // namespace

int open_prompt_window(Window** window, int column, int row, int width, int height, Attribute attr) {
  if (column == 0) column = (screen_columns() - width) / 2;
  if (row == 0) row = (screen_rows() - height) / 2 + 1;
  WindowStyle* style = nullptr;
  if (create_style(&style, double_frame_set, attr, attr, title_top_centre, attr, shadow_down_right) != 0) return -1;
  if (open_window(window, column, row, width, prompt_rows, style) != 0) {
    free_style(&style);
    return -1;
  }
  return 0;
}

void close_prompt_window(Window** window) {
  if (!window || !*window) return;
  // Freed first, because the pointer to the style lives in the Window that close_window frees.
  free_style(&(*window)->style);
  close_window(window);
}

uint8_t prompt_box(int column, int row, Attribute attr, const char* text, const char* accepted_keys) {
  // With no key to accept the box could never close.
  if (!accepted_keys || !accepted_keys[0]) return 0;
  // Ten characters give 10 + 4 + 2 = 16 columns, the last 2 being the frame's sides.
  int width = text_length(text) + 2 * text_margin + 2;
  if (width > screen_columns()) width = screen_columns();
  Window* window = nullptr;
  if (open_prompt_window(&window, column, row, width, prompt_rows, attr) != 0) return 0;
  window_put_text(window, text_margin + 1, 1, attr, text);
  uint8_t code = 0;
  do {
    code = static_cast<uint8_t>(wait_key());
  } while (!accepts(accepted_keys, code));
  close_prompt_window(&window);
  return code;
}

}  // namespace cvx
