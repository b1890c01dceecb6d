// The export's fast paths against the plain rules they stand for: the board walk of
// the index against entry-by-entry reads, the body writer against the byte rules
// applied one byte at a time, on seeded random input that is dense in the bytes that
// matter.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "platform/headless_host.h"
#include "records/board_entries.h"
#include "records/records.h"
#include "shell/message_base.h"
#include "support/body_reference.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::TempDir;

class FastPathsTest : public test::FreshExportTest {
 protected:
  TempDir dir;
};

struct Entry {
  int number;
  int board;
};

// Every live entry of the board in index order, read one entry at a time.
std::vector<Entry> entries_one_by_one(int board) {
  std::vector<Entry> found;
  rewind_index();
  MsgIdxEntry e;
  while (read_index_entry(&e) == 0) {
    if (e.number != -1 && e.board == board) found.push_back({e.number, e.board});
  }
  return found;
}

std::vector<Entry> entries_by_board_walk(int board) {
  std::vector<Entry> found;
  rewind_index();
  MsgIdxEntry e;
  while (test::next_board_entry(board, &e) == 0) found.push_back({e.number, e.board});
  return found;
}

TEST_F(FastPathsTest, TheBoardWalkFindsWhatEntryByEntryReadsFind) {
  // Numbers whose bytes equal the board numbers looked for (4 is 0x0004, 1028 is
  // 0x0404, -252 is 0xFF04), deleted entries of those boards, board 255, and a torn
  // last entry that holds the board's byte.
  test::TestBase base;
  std::mt19937 random(11);
  const int tricky[] = {4, 1028, 1024, -252, -1, 0x04FF, 200, 0x00C8, 0xC8C8, 255, 0x7FFF};
  for (int i = 0; i < 5000; ++i) {
    int number = random() % 3 ? tricky[random() % 11] : static_cast<int>(random() % 65536) - 32768;
    int board = random() % 4 ? static_cast<int>(random() % 3) * 98 + 4 : static_cast<int>(random() % 256);
    base.add_index(number, board);
  }
  base.index_bytes += std::string("\x04\x04", 2);
  base.open(dir);
  InFile* index = message_base().index_file;
  ASSERT_NE(index, nullptr);
  // Buffers that split entries at every place, the size the configuration gives, and
  // the export's own.
  for (std::size_t buffer : {std::size_t{1}, std::size_t{4}, std::size_t{5}, std::size_t{768}, std::size_t{98304}}) {
    ASSERT_EQ(in_set_buffer(index, buffer), 0);
    for (int board : {4, 102, 200, 255, 0, 7}) {
      std::vector<Entry> expected = entries_one_by_one(board), got = entries_by_board_walk(board);
      ASSERT_EQ(got.size(), expected.size()) << "board " << board << ", buffer " << buffer;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].number, expected[i].number) << "board " << board << ", buffer " << buffer << ", entry " << i;
      }
    }
  }
}

TEST_F(FastPathsTest, TheBoardWalkStopsRightAfterTheEntryItFound) {
  test::TestBase base;
  for (int i = 0; i < 300; ++i) base.add_index(0x0909, i % 5 == 4 ? 9 : 8);
  base.open(dir);
  ASSERT_EQ(in_set_buffer(message_base().index_file, 98304), 0);
  rewind_index();
  MsgIdxEntry e;
  ASSERT_EQ(test::next_board_entry(9, &e), 0);
  EXPECT_EQ(in_tell(message_base().index_file), 5 * 3);
  ASSERT_EQ(read_index_entry(&e), 0);
  EXPECT_EQ(e.board, 8);
  ASSERT_EQ(test::next_board_entry(9, &e), 0);
  EXPECT_EQ(in_tell(message_base().index_file), 10 * 3);
}

TEST_F(FastPathsTest, TheBodyWriterFollowsTheByteRulesOnRandomText) {
  std::mt19937 random(5);
  const unsigned char special[] = {13, 1, 10, 141, 27, 0, ' ', ' ', ' ', 'm', 9, 26, 28, 140, 142, 255, '[', '3'};
  for (int round = 0; round < 300; ++round) {
    // Long plain runs now and then, so that whole sixteen-byte stretches are plain.
    std::string text;
    int length = static_cast<int>(random() % 1500);
    int plain_odds = static_cast<int>(random() % 20) + 1;
    for (int i = 0; i < length; ++i) {
      if (static_cast<int>(random() % 64) < plain_odds) {
        text += static_cast<char>(special[random() % sizeof special]);
      } else {
        text += static_cast<char>(32 + random() % 95);
      }
    }
    bool include_kludges = round % 2 == 1;
    test::BodyReference reference;
    reference.include_kludges = include_kludges;
    for (unsigned char b : text) reference.byte(b);
    reference.finish();
    const std::string& expected = reference.out;

    // Cut into blocks of random sizes: a block boundary is invisible.
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t n = std::min<std::size_t>(text.size() - at, random() % 256);
      blocks.push_back(text.substr(at, n));
      at += n;
    }
    ASSERT_EQ(test::text_body_of(dir, blocks, include_kludges), test::crlf(expected)) << "round " << round;
  }
}

}  // namespace
}  // namespace cvx
