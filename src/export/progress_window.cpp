#include "export/progress_window.h"

#include <cstring>

#include "formats/decimal.h"
#include "platform/deferred_drawing.h"
#include "screen/cells.h"
#include "screen/window.h"

namespace cvx {
namespace {

// The window: 70 x 10 from column 6, row 8, framed in blue, its title white on blue.
constexpr int window_left = 6, window_top = 8, window_width = 70, window_height = 10;
constexpr int frame_attr = 1, title_attr = 31, fill_attr = 15;

// Labels end in column 23; each value starts in column 26, on its label's row.
constexpr Attribute label_attr = 15;
constexpr Attribute value_attr = 7;
constexpr int value_column = 26;
constexpr int area_row = 10, board_row = 11, number_row = 13, output_row = 15;

WindowStyle* progress_style = nullptr;
Window* progress_window = nullptr;

// The latest position, drawn when something is about to show the screen.
unsigned shown_position = 0, shown_count = 0;

void draw_position() {
  // "%u of %u" and ten blanks, formatted by hand.
  char text[48];
  char* at = put_decimal(text, shown_position);
  std::memcpy(at, " of ", 4);
  at = put_decimal(at + 4, shown_count);
  std::memcpy(at, "          ", 11);
  put_text(value_column, number_row, value_attr, text);
}

}  // namespace

void open_progress_window() {
  create_style(&progress_style, single_frame_set, frame_attr, title_attr, title_top_centre, fill_attr,
               shadow_down_right);
  open_window(&progress_window, window_left, window_top, window_width, window_height, progress_style);
  place_title(progress_window, " Exporting Messages ");
  put_text(11, area_row, label_attr, "Message Area:");
  put_text(10, board_row, label_attr, "Message Board:");
  put_text(9, number_row, label_attr, "Message Number:");
  put_text(12, output_row, label_attr, "Output File:");
}

void close_progress_window() {
  defer_drawing(nullptr);
  close_window(&progress_window);
  free_style(&progress_style);
}

void show_progress_board(int board, const BoardRecord& record) {
  // Shown for each of up to 200 boards, so formatted by hand: "%d   " and "%-40.*s".
  char text[board_record_bytes + 48];
  std::memcpy(put_decimal(text, board), "   ", 4);
  put_text(value_column, board_row, value_attr, text);
  constexpr int name_width = 40;
  int length = field_length(record.name);
  std::memcpy(text, record.name.chars, static_cast<std::size_t>(length));
  int padded = length < name_width ? name_width : length;
  std::memset(text + length, ' ', static_cast<std::size_t>(padded - length));
  text[padded] = '\0';
  put_text(value_column, area_row, value_attr, text);
}

void show_progress_position(unsigned position, unsigned count) {
  // Given for every message found: drawn only when something can show it.
  shown_position = position;
  shown_count = count;
  defer_drawing(draw_position);
}

void show_progress_output(const char* dos_name) {
  // A DOS name never passed 79 characters, so its spill past the window's right edge
  // ended on the next row. A longer host name is shown by its end, which tells the
  // file apart, within the same cells.
  constexpr std::size_t longest_shown = 79;
  constexpr char elided[] = "...";
  constexpr std::size_t elided_length = sizeof elided - 1;
  std::size_t length = std::strlen(dos_name);
  if (length <= longest_shown) {
    put_text(value_column, output_row, value_attr, dos_name);
    return;
  }
  char shown[longest_shown + 1];
  std::memcpy(shown, elided, elided_length);
  std::memcpy(shown + elided_length, dos_name + length - (longest_shown - elided_length),
              longest_shown - elided_length + 1);
  put_text(value_column, output_row, value_attr, shown);
}

}  // namespace cvx
