/*
 * Exercises the primitives that write characters and attributes straight into text video memory,
 * and the geometry, cursor and save calls beside them. Columns and rows count from 1; on an
 * 80-column page a cell's character is at ((row - 1) * 80 + column - 1) * 2 and its attribute in
 * the byte after. Tests change BIOS data area fields to pick another adapter, size or page, then
 * read the cells back through probes or from raw memory.
 */
#include "screen/cells.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"
#include "support/screen_probe.h"

namespace cvx {
namespace {

using test::attr_at;
using test::char_at;
using test::row_text;

class CellsTest : public test::FreshPcTest {};

TEST_F(CellsTest, GeometryComesFromTheBiosDataArea) {
  EXPECT_EQ(screen_columns(), 80);
  EXPECT_EQ(screen_rows(), 25);
  EXPECT_EQ(is_colour_adapter(), 1);
  EXPECT_EQ(has_enhanced_bios(), 1);

  pc_set_text_mode(132, 43);
  EXPECT_EQ(screen_columns(), 132);
  EXPECT_EQ(screen_rows(), 43);

  // Without the enhanced BIOS the row byte means nothing.
  set_video_bios_signature_word(0);
  EXPECT_EQ(has_enhanced_bios(), 0);
  EXPECT_EQ(screen_rows(), 25);

  // The CRT port alone decides between mono at segment B000 and colour at B800.
  bda_set16(bda::crt_port, crt_port_mono);
  EXPECT_EQ(is_colour_adapter(), 0);
  EXPECT_EQ(video_segment(), 0xB000);
  bda_set16(bda::crt_port, crt_port_colour);
  EXPECT_EQ(video_segment(), 0xB800);
}

TEST_F(CellsTest, PutTextRunsIntoTheNextRow) {
  // Columns 75 to 80 take six characters, so GHIJ goes on at column 1 of row 4.
  put_text(75, 3, 0x1F, "ABCDEFGHIJ");
  EXPECT_EQ(row_text(3, 75), "ABCDEF");
  EXPECT_EQ(row_text(4, 1, 4), "GHIJ");
  EXPECT_EQ(attr_at(80, 3), 0x1F);
  EXPECT_EQ(attr_at(4, 4), 0x1F);
  EXPECT_EQ(char_at(5, 4), ' ');
}

TEST_F(CellsTest, BoundTestAtOnePastTheLastRowAndColumn) {
  std::string before = test::screen_bytes();
  // A start one past the edge drops the whole call; it does not wrap as an overlong text does.
  put_text(1, 26, 15, "X");
  put_text(81, 1, 15, "X");
  fill_rect(81, 1, 85, 2, 15, 'X');
  fill_run(1, 26, 15, 5, 'X');
  set_rect_attr(1, 26, 4, 27, 0x70);
  put_chars(81, 3, "X");
  fill_run(3, 3, 15, 0, 'X');
  EXPECT_EQ(test::screen_bytes(), before);

  put_text(80, 2, 15, "XY");  // the last column is still on the screen
  EXPECT_EQ(char_at(80, 2), 'X');
  EXPECT_EQ(char_at(1, 3), 'Y');
}

TEST_F(CellsTest, CellsOffTheScreenAreDropped) {
  fill_rect(79, 24, 90, 40, 15, 'Q');
  put_text(78, 25, 15, "ABCDEFGH");
  // Of 500 cells only the last one of the screen exists, so R replaces the C just written there.
  fill_run(80, 25, 15, 500, 'R');
  // Right and bottom lie before left and top, so the rectangle is empty.
  fill_rect(10, 10, 5, 5, 15, 'Z');
  EXPECT_EQ(row_text(25, 78), "ABR");
  EXPECT_EQ(row_text(24, 78), " QQ");
  EXPECT_EQ(char_at(5, 5), ' ');
  EXPECT_EQ(char_at(10, 10), ' ');
  // Nothing beyond the displayed screen changed in video memory.
  const uint8_t* after_screen = video_memory() + 80 * 25 * 2;
  for (int i = 0; i < 400; i += 2) ASSERT_EQ(after_screen[i], ' ') << i;

  // Coordinates below 1 lose the cells that fall before column 1 or row 1.
  put_text(-1, 7, 15, "ABCD");
  // A and B would fall on columns -1 and 0, which leaves C and D for columns 1 and 2.
  EXPECT_EQ(row_text(7, 1, 3), "CD ");
  // In memory this cell comes just before column 1 of row 7, where B would land without the
  // clipping.
  EXPECT_EQ(char_at(80, 6), ' ');
  fill_rect(-3, 0, 2, 1, 15, 'W');
  EXPECT_EQ(row_text(1, 1, 3), "WW ");
}

TEST_F(CellsTest, APageNearTheEndOfVideoMemoryIsCutThere) {
  bda_set16(bda::page_offset, 0x8000 - 80 * 2);  // room for one row only
  fill_rect(1, 1, 80, 25, 0x4E, 'X');
  put_text(1, 25, 15, "never seen");
  EXPECT_EQ(video_memory()[0x8000 - 2], 'X');
  EXPECT_EQ(video_memory()[0x8000 - 160], 'X');
  // The last cell before the page starts must stay untouched.
  EXPECT_EQ(video_memory()[0x8000 - 162], ' ');
}

TEST_F(CellsTest, PutCharsKeepsTheAttributes) {
  fill_run(1, 5, 8, 10, 0xB1);
  put_chars(3, 5, "abc");
  // The literal is split because a hex escape swallows every hex digit after it, and a, b and c
  // are hex digits.
  EXPECT_EQ(row_text(5, 1, 6),
            "\xB1\xB1"
            "abc\xB1");
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(attr_at(c, 5), 8);
}

TEST_F(CellsTest, SetRectAttrLeavesTheCharacters) {
  put_text(2, 2, 7, "hello");
  set_rect_attr(1, 1, 4, 3, 0x1E);
  EXPECT_EQ(row_text(2, 2, 5), "hello");
  EXPECT_EQ(attr_at(4, 2), 0x1E);
  EXPECT_EQ(attr_at(5, 2), 7);
  EXPECT_EQ(attr_at(1, 3), 0x1E);
}

TEST_F(CellsTest, SaveAndRestoreRoundTrip) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) fill_run(c, r, static_cast<Attribute>(c + r), 1, static_cast<uint8_t>(c * r));
  std::string before = test::screen_bytes();
  std::vector<uint8_t> buffer(20 * 6 * 2);
  save_rect(11, 4, 30, 9, buffer.data());
  fill_rect(1, 1, 80, 25, 0, ' ');
  // The first four numbers pick a part of the buffer, counted from 1, the next two the screen
  // corner, and the last is the buffer's width in cells.
  restore_rect(1, 1, 20, 6, 11, 4, buffer.data(), 20);
  std::string after = test::screen_bytes();
  for (int r = 4; r <= 9; ++r) {
    std::size_t at = ((r - 1) * 80 + 10) * 2;
    EXPECT_EQ(after.substr(at, 40), before.substr(at, 40)) << "row " << r;
  }
  // A part of the buffer at another corner.
  restore_rect(2, 2, 3, 3, 1, 1, buffer.data(), 20);
  // Buffer cell (2, 2) was saved from column 12, row 5, which is offset (4 * 80 + 11) * 2.
  EXPECT_EQ(char_at(1, 1), before[((4 * 80) + 11) * 2]);
  EXPECT_EQ(char_at(2, 2), before[((5 * 80) + 12) * 2]);
}

TEST_F(CellsTest, PutTextCentred) {
  const std::string long76(76, 'x');
  const std::string twenty = "12345678901234567890";
  struct Placement {
    int left, right;
    std::string text;
    int column;
  } placements[] = {
      {6, 75, twenty, 31},
      {1, 80, long76, 3},
      {1, 10, "ab", 5},
      {5, 8, "toolongtext", 5},  // longer than right - left: from the left column
  };
  // Columns 6 to 75 are 70 cells; 20 characters leave 50, half go in front, and the text starts at
  // 6 + 25 = 31.
  for (const auto& p : placements) {
    headless_reset();
    put_text_centred(p.left, p.right, 2, 15, p.text.c_str());
    EXPECT_EQ(row_text(2, p.column, static_cast<int>(p.text.size())), p.text) << p.left << "-" << p.right;
    if (p.column > 1) {
      EXPECT_EQ(char_at(p.column - 1, 2), ' ');
    }
  }
}

TEST_F(CellsTest, CursorQueriesAndMoves) {
  move_cursor(10, 5);
  EXPECT_EQ(get_cursor_col(), 10);
  EXPECT_EQ(get_cursor_row(), 5);
  // The data area counts from 0, column byte first, so (10, 5) is kept as 9 and 4.
  EXPECT_EQ(bda_get8(bda::cursor_pos), 9);
  EXPECT_EQ(bda_get8(bda::cursor_pos + 1), 4);
  for (auto [c, r] : {std::pair{0, 5}, {81, 5}, {10, 0}, {10, 26}}) {
    move_cursor(c, r);
    EXPECT_EQ(get_cursor_col(), 10);
    EXPECT_EQ(get_cursor_row(), 5);
  }
  move_cursor(80, 25);
  EXPECT_EQ(get_cursor_col(), 80);

  set_cursor_shape(0x2000);
  EXPECT_EQ(get_cursor_shape(), 0x2000);

  // Another displayed page: its own cursor, its own cells.
  bda_set8(bda::active_page, 1);
  bda_set16(bda::page_offset, 4096);
  move_cursor(3, 2);
  // Each page has its own pair of cursor bytes; those of page 1 follow those of page 0.
  EXPECT_EQ(bda_get8(bda::cursor_pos + 2), 2);
  EXPECT_EQ(bda_get8(bda::cursor_pos + 3), 1);
  put_text(3, 2, 0x3C, "P");
  EXPECT_EQ(video_memory()[4096 + (80 + 2) * 2], 'P');
  EXPECT_EQ(read_attr_at_cursor(), 0x3C);
}

TEST_F(CellsTest, TextLength) {
  EXPECT_EQ(text_length(""), 0);
  EXPECT_EQ(text_length("abc"), 3);
  EXPECT_EQ(text_length(nullptr), 0);
}

}  // namespace
}  // namespace cvx
