/*
 * Reads the text screen's geometry from the BIOS data area and reads or writes character cells
 * directly in video memory. The fill and text calls take a fresh DisplayedPage, give up when the
 * start is past the last row or column, and let for_run or for_rect visit the cells while a lambda
 * stores character, attribute or both. page_cell checks every index before it gives out a pointer.
 * save_rect and restore_rect go through page_cell_at cell by cell, so their buffers keep their
 * full shape when part of the rectangle is off the screen.
 */
#include "screen/cells.h"

#include "platform/pc.h"

namespace cvx {
namespace {

bool past_bounds(const DisplayedPage& s, int column, int row) { return row > s.rows || column > s.columns; }

// Calls put(cell, i) for the cells of a run of n cells from (column, row) that lie
// on the screen; a run starting left of column 1 loses its first cells.
template <typename Put>
void for_run(const DisplayedPage& s, int column, int row, long n, Put put) {
  // i stays the position in the whole run, so the text keeps its place: "HELLO" at column -1 has
  // skip 2 and shows "LLO" from column 1.
  long skip = column < 1 ? 1 - column : 0;
  if (column < 1) column = 1;
  // Negative for a row below 1. page_cell drops those cells, yet the run goes on: 4 cells from
  // column 79 of row 0, with 80 columns, have indexes -2 to 1, and the last two land at the start
  // of row 1.
  long first = static_cast<long>(row - 1) * s.columns + (column - 1);
  for (long i = skip; i < n; ++i) {
    long index = first + (i - skip);
    if (index >= s.cell_count) break;
    if (uint8_t* cell = page_cell(s, index)) put(cell, i);
  }
}

// Calls put(cell) for the cells of a rectangle that lie on the screen.
template <typename Put>
void for_rect(const DisplayedPage& s, int left, int top, int right, int bottom, Put put) {
  // Clipping comes before the loops: columns 79 to 85 become 79 to 80 on an 80-column screen. An
  // inverted rectangle stays inverted and its loops do not run.
  if (left < 1) left = 1;
  if (top < 1) top = 1;
  if (right > s.columns) right = s.columns;
  if (bottom > s.rows) bottom = s.rows;
  for (int r = top; r <= bottom; ++r) {
    long first = static_cast<long>(r - 1) * s.columns + (left - 1);
    for (int c = 0; c <= right - left; ++c) {
      if (uint8_t* cell = page_cell(s, first + c)) put(cell);
    }
  }
}

}  // namespace

DisplayedPage displayed_page() {
  DisplayedPage p;
  p.columns = screen_columns();
  p.rows = screen_rows();
  long offset = page_offset();
  long limit = static_cast<long>(video_memory_size);
  // The division rounds down, so half a cell at the end of video memory is not counted.
  long fits = offset < limit ? (limit - offset) / cell_bytes : 0;
  long cells = static_cast<long>(p.columns) * p.rows;
  p.cell_count = cells < fits ? cells : fits;
  // With an offset past the end, first points at the start of video memory, but cell_count is 0
  // and page_cell gives out no cell.
  p.first = video_memory() + (offset < limit ? offset : 0);
  return p;
}

uint8_t* page_cell(const DisplayedPage& page, long index) {
  return index >= 0 && index < page.cell_count ? page.first + index * cell_bytes : nullptr;
}

uint8_t* page_cell_at(const DisplayedPage& page, int column, int row) {
  if (column < 1 || column > page.columns || row < 1 || row > page.rows) return nullptr;
  return page_cell(page, static_cast<long>(row - 1) * page.columns + (column - 1));
}

int screen_columns() { return bda_get16(bda::columns); }

int screen_rows() { return has_enhanced_bios() ? bda_get8(bda::rows_minus_one) + 1 : 25; }

int is_colour_adapter() { return bda_get16(bda::crt_port) == crt_port_mono ? 0 : 1; }

int has_enhanced_bios() { return video_bios_signature_word() == enhanced_bios_signature ? 1 : 0; }

int active_page() { return bda_get8(bda::active_page); }

int page_size() { return bda_get16(bda::page_size); }

int page_offset() { return bda_get16(bda::page_offset); }

// The BIOS keeps two bytes for each page, column then row, both counted from 0. For page 1 they
// are at cursor_pos + 2 and cursor_pos + 3.
int get_cursor_col() { return bda_get8(static_cast<uint16_t>(bda::cursor_pos + 2 * active_page())) + 1; }

int get_cursor_row() { return bda_get8(static_cast<uint16_t>(bda::cursor_pos + 2 * active_page() + 1)) + 1; }

uint16_t get_cursor_shape() { return bda_get16(bda::cursor_shape); }

Attribute read_attr_at_cursor() {
  // The word holds the attribute in its high byte and the character in its low byte: 0x1F41 gives
  // 0x1F.
  return static_cast<Attribute>(video_read_cell_at_cursor(static_cast<uint8_t>(active_page())) >> 8);
}

// nullptr counts as an empty text, so put_text_centred can work out a column before put_text turns
// the pointer down.
int text_length(const char* text) {
  int n = 0;
  while (text && text[n]) ++n;
  return n;
}

void fill_rect(int left, int top, int right, int bottom, Attribute attr, uint8_t ch) {
  DisplayedPage s = displayed_page();
  if (past_bounds(s, left, top)) return;
  for_rect(s, left, top, right, bottom, [&](uint8_t* cell) {
    cell[0] = ch;
    cell[1] = attr;
  });
}

void set_rect_attr(int left, int top, int right, int bottom, Attribute attr) {
  DisplayedPage s = displayed_page();
  if (past_bounds(s, left, top)) return;
  for_rect(s, left, top, right, bottom, [&](uint8_t* cell) { cell[1] = attr; });
}

void fill_run(int column, int row, Attribute attr, int count, uint8_t ch) {
  DisplayedPage s = displayed_page();
  if (past_bounds(s, column, row)) return;
  for_run(s, column, row, count, [&](uint8_t* cell, long) {
    cell[0] = ch;
    cell[1] = attr;
  });
}

void put_text(int column, int row, Attribute attr, const char* text) {
  DisplayedPage s = displayed_page();
  if (past_bounds(s, column, row) || !text) return;
  for_run(s, column, row, text_length(text), [&](uint8_t* cell, long i) {
    cell[0] = static_cast<uint8_t>(text[i]);
    cell[1] = attr;
  });
}

void put_chars(int column, int row, const char* text) {
  DisplayedPage s = displayed_page();
  if (past_bounds(s, column, row) || !text) return;
  for_run(s, column, row, text_length(text), [&](uint8_t* cell, long i) { cell[0] = static_cast<uint8_t>(text[i]); });
}

void put_text_centred(int left, int right, int row, Attribute attr, const char* text) {
  int length = text_length(text);
  // For columns 1 to 80 and 10 characters: 1 + 69 / 2 + 1 = 36, so the text fills 36 to 45 with 35
  // free columns on each side. A length of 79 still starts at column 2; 80 starts at 1.
  int column = length > right - left ? left : left + (right - left - length) / 2 + 1;
  put_text(column, row, attr, text);
}

void save_rect(int left, int top, int right, int bottom, uint8_t* buffer) {
  DisplayedPage s = displayed_page();
  uint8_t* out = buffer;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c, out += cell_bytes) {
      uint8_t* cell = page_cell_at(s, c, r);
      // A cell off the screen is stored as a space with attribute 7. out moves on all the same, so
      // each row takes its full width in the buffer.
      out[0] = cell ? cell[0] : ' ';
      out[1] = cell ? cell[1] : 7;
    }
  }
}

void restore_rect(int left, int top, int right, int bottom, int column, int row, const uint8_t* buffer,
                  int buffer_width) {
  DisplayedPage s = displayed_page();
  for (int r = top; r <= bottom; ++r) {
    // left and top are 1-based positions in the buffer, not on the screen: with rows of 10 cells,
    // part (3, 2) starts at byte (10 + 2) * 2 = 24. The start is worked out anew for each row,
    // which passes over the columns outside the part. The part must lie inside the buffer, as only
    // the screen side is checked.
    const uint8_t* in = buffer + (static_cast<long>(r - 1) * buffer_width + (left - 1)) * cell_bytes;
    int screen_row = row + (r - top);
    for (int c = left; c <= right; ++c, in += cell_bytes) {
      int screen_col = column + (c - left);
      if (uint8_t* cell = page_cell_at(s, screen_col, screen_row)) {
        cell[0] = in[0];
        cell[1] = in[1];
      }
    }
  }
}

void move_cursor(int column, int row) {
  // Checked before the casts to 8 bits, which would otherwise turn a position such as column 0
  // into 255. The BIOS counts from 0, so (1, 1) is passed as 0, 0.
  if (column < 1 || column > screen_columns() || row < 1 || row > screen_rows()) return;
  video_set_cursor_position(static_cast<uint8_t>(active_page()), static_cast<uint8_t>(row - 1),
                            static_cast<uint8_t>(column - 1));
}

void set_cursor_shape(uint16_t shape) { video_set_cursor_shape(shape); }

}  // namespace cvx
