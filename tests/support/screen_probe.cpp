/*
 * Reads the displayed page straight out of video memory, where each cell is two bytes, character
 * then attribute.
 */
#include "support/screen_probe.h"

#include "platform/deferred_drawing.h"
#include "platform/pc.h"
#include "screen/cells.h"

namespace cvx::test {
namespace {
// The screen as anything that shows it would: with what was put off drawn.
const uint8_t* cell(int column, int row) {
  draw_deferred();
  // Columns and rows count from 1: with 80 columns, column 3 of row 2 is index 82, byte 164 of the
  // page.
  long index = static_cast<long>(row - 1) * screen_columns() + (column - 1);
  return video_memory() + page_offset() + index * 2;
}
}  // namespace

uint8_t char_at(int column, int row) { return cell(column, row)[0]; }
uint8_t attr_at(int column, int row) { return cell(column, row)[1]; }

std::string row_text(int row, int from, int count) {
  // A negative count means up to the row's end: from 71 of 80 gives 10.
  if (count < 0) count = screen_columns() - from + 1;
  std::string text;
  for (int c = from; c < from + count; ++c) text += static_cast<char>(char_at(c, row));
  return text;
}

std::string screen_bytes() {
  draw_deferred();
  long bytes = static_cast<long>(screen_columns()) * screen_rows() * 2;
  const char* start = reinterpret_cast<const char*>(video_memory() + page_offset());
  return std::string(start, static_cast<std::size_t>(bytes));
}

}  // namespace cvx::test
