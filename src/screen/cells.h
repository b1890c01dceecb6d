// The text screen: its geometry and cursor as the BIOS keeps them, and character
// cells written straight into the displayed page. Coordinates are 1-based; the
// geometry is read afresh on every call. Cells that would fall outside the screen
// (coordinates below 1, inverted rectangles, runs past the last cell) are dropped.
#pragma once
#include <cstdint>

namespace cvx {

using Attribute = uint8_t;  // foreground in the low four bits, background in the high

// A saved cell: character byte, then attribute byte (save_rect / restore_rect).
constexpr int cell_bytes = 2;

// The displayed page as far as it lies inside video memory, read afresh per call.
struct DisplayedPage {
  int columns;
  int rows;
  uint8_t* first;   // first cell of the displayed page
  long cell_count;  // cells of the screen that lie inside video memory
};
DisplayedPage displayed_page();
// Cell `index` of the page, counted row after row from the top left; nullptr past
// the cells that lie inside video memory.
uint8_t* page_cell(const DisplayedPage& page, long index);
// The cell at (column, row); nullptr off the screen or outside video memory.
uint8_t* page_cell_at(const DisplayedPage& page, int column, int row);

int screen_columns();
int screen_rows();  // the BIOS row byte + 1 with the enhanced BIOS, else 25
int is_colour_adapter();
int has_enhanced_bios();
int active_page();
int page_size();
int page_offset();
int get_cursor_col();  // 1-based, of the displayed page
int get_cursor_row();
uint16_t get_cursor_shape();
Attribute read_attr_at_cursor();
int text_length(const char* text);

// Each does nothing when the (top) row is past the last row or the (left) column
// past the last column.
void fill_rect(int left, int top, int right, int bottom, Attribute attr, uint8_t ch);
void set_rect_attr(int left, int top, int right, int bottom, Attribute attr);
void fill_run(int column, int row, Attribute attr, int count, uint8_t ch);
void put_text(int column, int row, Attribute attr, const char* text);  // runs on into the next row
void put_chars(int column, int row, const char* text);                 // keeps the attributes
// At left + (right - left - length) / 2 + 1; a text longer than right - left starts at left.
void put_text_centred(int left, int right, int row, Attribute attr, const char* text);

// Copies a rectangle's cells, row after row, into a buffer of width x height cells.
void save_rect(int left, int top, int right, int bottom, uint8_t* buffer);
// Puts the part (left, top)-(right, bottom) of a buffer whose rows are buffer_width
// cells long back on the screen with its top-left cell at (column, row).
void restore_rect(int left, int top, int right, int bottom, int column, int row, const uint8_t* buffer,
                  int buffer_width);

// Moves the displayed page's cursor; positions off the screen are ignored.
void move_cursor(int column, int row);
void set_cursor_shape(uint16_t shape);

}  // namespace cvx
