#include "export/progress_window.h"

#include <cstdio>
#include <cstring>

#include "screen/cells.h"
#include "screen/window.h"

namespace cvx {
namespace {

constexpr Attribute label_attr = 15;
constexpr Attribute value_attr = 7;
constexpr int value_column = 26;

WindowStyle* progress_style = nullptr;
Window* progress_window = nullptr;

}  // namespace

void open_progress_window() {
  create_style(&progress_style, single_frame_set, 1, 31, 2, 15, 4);
  open_window(&progress_window, 6, 8, 70, 10, progress_style);
  place_title(progress_window, " Exporting Messages ");
  put_text(11, 10, label_attr, "Message Area:");
  put_text(10, 11, label_attr, "Message Board:");
  put_text(9, 13, label_attr, "Message Number:");
  put_text(12, 15, label_attr, "Output File:");
}

void close_progress_window() {
  close_window(&progress_window);
  free_style(&progress_style);
}

void show_progress_board(int board, const BoardRecord& record) {
  char text[board_record_bytes + 48];
  std::snprintf(text, sizeof text, "%d   ", board);
  put_text(value_column, 11, value_attr, text);
  std::snprintf(text, sizeof text, "%-40.*s", field_length(record.name), record.name.chars);
  put_text(value_column, 10, value_attr, text);
}

namespace {
// As %u writes it; returns the end.
char* put_unsigned(char* at, unsigned value) {
  char digits[12];
  char* d = digits + sizeof digits;
  do {
    *--d = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::size_t n = static_cast<std::size_t>(digits + sizeof digits - d);
  std::memcpy(at, d, n);
  return at + n;
}
}  // namespace

void show_progress_position(unsigned position, unsigned count) {
  // Shown for every message found, so formatted by hand: "%u of %u" and ten blanks.
  char text[48];
  char* at = put_unsigned(text, position);
  std::memcpy(at, " of ", 4);
  at = put_unsigned(at + 4, count);
  std::memcpy(at, "          ", 11);
  put_text(value_column, 13, value_attr, text);
}

void show_progress_output(const char* dos_name) { put_text(value_column, 15, value_attr, dos_name); }

}  // namespace cvx
