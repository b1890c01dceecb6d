/*
 * Checks how the records of a message base are decoded, encoded and read back from its files. The
 * first tests work on byte arrays alone, with expected bytes laid by hand. The others fill the
 * byte strings of a TestBase, then call base.open(dir), and only then use the readers, which take
 * no file argument and work on the one open base. Index and text reads keep a position between
 * calls, so rewind_index and seek_text matter to the order of steps. The tests of held copies
 * overwrite files after hold_records, so that a later read shows whether it came from memory or
 * from disk.
 */
#include "records/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "records/board_entries.h"
#include "records/held_records.h"
#include "records/record_encoders.h"
#include "shell/message_base.h"
#include "support/temp_files.h"
#include "support/test_base.h"

namespace cvx {
namespace {

using test::TempDir;

class RecordsTest : public test::FreshBaseTest {
 protected:
  TempDir dir;
  test::TestBase base;
};

// Only a count and a pointer come in, so the capacity of the array is not known here. A NUL can
// still end the text early, but the count must already lie within the array.
std::string text_of(int count, const char* chars) {
  return std::string(chars, static_cast<std::size_t>(field_length(count, chars)));
}

TEST_F(RecordsTest, HeadersDecodeLittleEndianAtTheirFixedOffsets) {
  uint8_t bytes[msg_header_bytes] = {};
  // Numbers are stored low byte first: 0x34, 0x82 is 0x8234. Bytes 6 and 7 belong to none of the
  // numbers checked below, so their 0xEE would show up in a decoder that read first_block two
  // bytes early.
  const uint8_t numbers[] = {0x34, 0x82, 0x0C, 0x00, 0x0F, 0x01, 0xEE, 0xEE, 0xFF, 0xFF, 0x02, 0x01};
  std::memcpy(bytes, numbers, sizeof numbers);
  // Lays a count byte and then the characters, with no NUL after them. The offsets follow from the
  // capacities: the time's count at 27 plus 5 characters ends at 32, so the date's count is at 33.
  auto put = [&](int at, const char* text) {
    bytes[at] = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(bytes + at + 1, text, std::strlen(text));
  };
  put(27, "09:12");
  put(33, "03-14-94");
  put(42, "Sysop");
  put(78, "Pat");
  put(114, "Subject line");
  MsgHeader h;
  decode_header(bytes, &h);
  // The message number is signed, so 0x8234 comes out as -32204, while first_block is unsigned and
  // keeps 0xFFFF as 65535.
  EXPECT_EQ(h.number, static_cast<int16_t>(0x8234));
  EXPECT_EQ(h.prev_reply, 12);
  EXPECT_EQ(h.next_reply, 0x010F);
  EXPECT_EQ(h.first_block, 0xFFFF);
  EXPECT_EQ(h.block_count, 0x0102);
  EXPECT_EQ(text_of(h.time_text.count, h.time_text.chars), "09:12");
  EXPECT_EQ(text_of(h.date_text.count, h.date_text.chars), "03-14-94");
  EXPECT_EQ(text_of(h.to_name.count, h.to_name.chars), "Sysop");
  EXPECT_EQ(text_of(h.from_name.count, h.from_name.chars), "Pat");
  EXPECT_EQ(text_of(h.subject.count, h.subject.chars), "Subject line");
}

// The encoders that write test and tool bases lay the same bytes as the hand.
TEST_F(RecordsTest, TheEncodersLayWhatTheHandLays) {
  uint8_t by_hand[msg_header_bytes] = {};
  const uint8_t numbers[] = {0x34, 0x82, 0x0C, 0x00, 0x0F, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x02, 0x01};
  std::memcpy(by_hand, numbers, sizeof numbers);
  by_hand[27] = 5;
  std::memcpy(by_hand + 28, "09:12", 5);  // "09:12:30" cut to the time's five characters
  by_hand[42] = 200;                      // a count written as given
  std::memcpy(by_hand + 43, "Sysop", 5);
  by_hand[114] = 3;
  std::memcpy(by_hand + 115, "Re:", 3);
  HeaderFields fields;
  fields.number = 0x8234;
  fields.prev_reply = 12;
  fields.next_reply = 0x010F;
  fields.first_block = 0xFFFF;
  fields.block_count = 0x0102;
  fields.time_text = {"09:12:30"};
  fields.to_name = {"Sysop", 200};
  fields.subject = {"Re:"};
  uint8_t encoded[msg_header_bytes] = {};
  encode_header(fields, encoded);
  // Comparing the whole record also proves that fields left unset, such as the date and the
  // sender, are encoded as zero bytes.
  EXPECT_EQ(std::memcmp(encoded, by_hand, sizeof by_hand), 0);

  uint8_t entry[msg_idx_entry_bytes] = {};
  encode_index_entry(0xFFFE, 200, entry);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry), 3), "\xFE\xFF\xC8");

  uint8_t info[msg_info_bytes] = {};
  uint16_t active[board_count] = {};
  // The count at index i starts at byte 6 + 2 * i, so index 1 fills bytes 8 and 9, low byte first.
  active[1] = 0x0304;
  encode_msg_info(active, info);
  EXPECT_EQ(info[8], 0x04);
  EXPECT_EQ(info[9], 0x03);
  EXPECT_EQ(std::count(info, info + msg_info_bytes, 0), msg_info_bytes - 2);

  uint8_t block[msg_text_block_bytes] = {};
  // A block is one count byte and up to 255 characters, so 45 of the 300 are dropped.
  encode_text_block(std::string(300, 't'), block);
  EXPECT_EQ(block[0], 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block + 1), 255), std::string(255, 't'));

  uint8_t board[board_record_bytes] = {};
  encode_board_record({"Files"}, board);
  // The literal has to be split, because in "\x05Files" the F would be taken as another hex digit
  // of the escape. The explicit length 7 keeps the final zero byte in the comparison.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(board), 7), std::string("\x05"
                                                                        "Files\0",
                                                                        7));
}

TEST_F(RecordsTest, CountsAboveCapacityAreCutAndNulEndsAText) {
  uint8_t bytes[msg_header_bytes];
  // With no zero byte left anywhere, a text can end only by its count, its capacity or a NUL
  // placed below.
  std::memset(bytes, 'x', sizeof bytes);
  bytes[27] = 200;  // time, capacity 5
  bytes[33] = 0;    // date: a count of 0 is empty
  bytes[42] = 10;   // to: NUL as its fourth character
  bytes[46] = 0;
  bytes[78] = 36;    // from, capacity 35
  bytes[114] = 255;  // subject, capacity 72; the record ends right after it
  MsgHeader h;
  decode_header(bytes, &h);
  EXPECT_EQ(field_length(h.time_text), 5);
  EXPECT_EQ(field_length(h.date_text), 0);
  EXPECT_EQ(text_of(h.to_name.count, h.to_name.chars), "xxx");
  EXPECT_EQ(field_length(h.from_name), 35);
  EXPECT_EQ(field_length(h.subject), 72);

  uint8_t board_bytes[board_record_bytes];
  std::memset(board_bytes, 'b', sizeof board_bytes);
  board_bytes[0] = 255;
  BoardRecord board;
  decode_board_record(board_bytes, &board);
  EXPECT_EQ(field_length(board.name), 127);
}

TEST_F(RecordsTest, HeadersAreFoundByNumber) {
  for (int number : {1, 2, 5}) {
    test::TestMessage m;
    m.number = number;
    m.subject = "Subject " + std::to_string(number);
    base.add_message(m);
  }
  base.open(dir);
  MsgHeader h;
  // Asking for 5 before 1 and 2 shows that each read finds its own place, (number - 1) * 187 bytes
  // into the file, whatever was read before.
  for (int16_t number : {int16_t{5}, int16_t{1}, int16_t{2}}) {
    ASSERT_EQ(read_header(number, &h), 0) << number;
    EXPECT_EQ(h.number, number);
    EXPECT_EQ(text_of(h.subject.count, h.subject.chars), "Subject " + std::to_string(number));
  }
  // Number 0 and below lie before the file; 6 lies past it.
  for (int number : {0, -1, -2, -32768, 6, 32767}) {
    // The extremes guard the arithmetic: -32768 minus one does not fit in 16 bits, and 32767 asks
    // for a place more than six million bytes in.
    EXPECT_EQ(read_header(static_cast<int16_t>(number), &h), -1) << number;
  }
}

TEST_F(RecordsTest, AHeaderCutShortAtTheEndCannotBeRead) {
  test::TestMessage m;
  m.number = 2;
  base.add_message(m);
  // Leaves 373 bytes: header 1 whole and 186 of the 187 bytes of header 2.
  base.header_bytes.resize(2 * msg_header_bytes - 1);
  base.open(dir);
  MsgHeader h;
  EXPECT_EQ(read_header(1, &h), 0);
  EXPECT_EQ(read_header(2, &h), -1);
}

TEST_F(RecordsTest, IndexEntriesAreReadInOrderUntilTheEnd) {
  base.add_index(7, 3);
  base.add_index(-1, 3);
  // 0xFFFF is stored as the same two bytes as -1 and must read back as -1.
  base.add_index(0xFFFF, 9);
  base.add_index(-2, 200);
  base.add_index(300, 255);
  base.index_bytes += "\x01";  // a torn last entry
  base.open(dir);
  const struct {
    int16_t number;
    uint8_t board;
  } expected[] = {{7, 3}, {-1, 3}, {-1, 9}, {-2, 200}, {300, 255}};
  // The second round shows that rewinding also works after the end was reached and a read has
  // failed.
  for (int round = 0; round < 2; ++round) {
    rewind_index();
    MsgIdxEntry entry;
    for (const auto& e : expected) {
      ASSERT_EQ(read_index_entry(&entry), 0);
      EXPECT_EQ(entry.number, e.number);
      EXPECT_EQ(entry.board, e.board);
    }
    EXPECT_EQ(read_index_entry(&entry), -1);
    EXPECT_EQ(read_index_entry(&entry), -1);
  }
}

TEST_F(RecordsTest, BoardEntriesPassOverDeletedEntriesAndOtherBoards) {
  // More entries than one stream buffer holds, so the walk crosses refills.
  for (int i = 0; i < 600; ++i) base.add_index(i % 3 == 0 ? -1 : 1000 + i, i % 2 ? 4 : 5);
  base.add_index(7, 4);
  // Two of an entry's three bytes. The length is given because the zero byte would otherwise end
  // the literal.
  base.index_bytes += std::string("\x01\x00", 2);  // a torn last entry
  base.open(dir);
  std::vector<int> found;
  MsgIdxEntry entry;
  while (test::next_board_entry(4, &entry) == 0) found.push_back(entry.number);
  std::vector<int> expected;
  for (int i = 0; i < 600; ++i) {
    // Mirrors the entries added above: odd i went to board 4, and multiples of 3 were deleted,
    // which leaves 1001, 1005, 1007 and so on.
    if (i % 3 != 0 && i % 2) expected.push_back(1000 + i);
  }
  expected.push_back(7);
  EXPECT_EQ(found, expected);
  rewind_index();
  ASSERT_EQ(test::next_board_entry(5, &entry), 0);
  // Entry 0 is on board 5 but deleted and entry 1 is on board 4, so entry 2 is the first match.
  EXPECT_EQ(entry.number, 1002);
  ASSERT_EQ(read_index_entry(&entry), 0);
  EXPECT_EQ(entry.number, -1) << "the walk goes on right after the entry found";
  EXPECT_EQ(entry.board, 4);
  ASSERT_EQ(read_index_entry(&entry), 0);
  EXPECT_EQ(entry.number, 1004);
}

TEST_F(RecordsTest, TextBlocksFollowTheirFirstBlock) {
  test::TestMessage m;
  m.blocks = {"zero", std::string(255, 'f'), ""};
  base.add_message(m);
  base.text_bytes += std::string(200, 'z');  // a last block shorter than 256
  base.open(dir);
  MsgTextBlock block;
  seek_text(1);
  ASSERT_EQ(read_text_block(&block), 0);
  EXPECT_EQ(block.length, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.text), 255), std::string(255, 'f'));
  ASSERT_EQ(read_text_block(&block), 0);
  EXPECT_EQ(block.length, 0);
  // The torn block's count byte is 'z', 122, which its 200 bytes could satisfy, yet the read fails
  // because a block must be there with all 256 bytes. The empty block before it was a success of
  // length 0, not an end.
  EXPECT_EQ(read_text_block(&block), -1);
  seek_text(0);
  ASSERT_EQ(read_text_block(&block), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.text), block.length), "zero");
  seek_text(65535);  // 16,776,960: far past the end
  EXPECT_EQ(read_text_block(&block), -1);
}

// The size alone tells what reading the blocks finds: a range that passes the end, or
// ends inside a block cut short, cannot be read whole.
TEST_F(RecordsTest, TheTextFilesSizeTellsWhetherAMessagesBlocksCanBeRead) {
  test::TestMessage m;
  m.blocks = {"zero", "one", "two"};
  base.add_message(m);
  base.text_bytes += std::string(200, 'z');  // block 3 cut short
  base.open(dir);
  int64_t size = in_size(message_base().text_file);
  ASSERT_EQ(size, 3 * 256 + 200);
  // The file has 968 bytes, so blocks 0 to 2 are whole and block 3 would need 1024. A count of 0
  // fits even when the first block lies past the end. For first 1 and count 65535 the sum is
  // 65536, which would wrap to 0 in 16 bits and seem to fit.
  struct Case {
    uint16_t first, count;
    bool fits;
  } cases[] = {{0, 0, true}, {0, 3, true},  {2, 1, true},      {0, 4, false},     {3, 1, false},
               {4, 0, true}, {9, 1, false}, {65535, 1, false}, {1, 65535, false}, {65535, 0, true}};
  for (const Case& c : cases) {
    MsgHeader header{};
    header.first_block = c.first;
    header.block_count = c.count;
    EXPECT_EQ(text_blocks_fit(header, size), c.fits) << c.first << " " << c.count;
    MessageText text;
    start_message_text(header, &text);
    // With a count of 0 the loop never runs and this stays true, which agrees with
    // text_blocks_fit.
    bool read_whole = true;
    while (read_whole && more_message_text(text)) {
      const uint8_t* bytes;
      int length;
      read_whole = next_message_text(&text, &bytes, &length) == 0;
    }
    EXPECT_EQ(read_whole, c.fits) << c.first << " " << c.count;
  }
}

TEST_F(RecordsTest, HeldRecordsStayAsTheyWereReadAndTheRestComesFromTheFile) {
  for (int number : {1, 2, 3}) {
    test::TestMessage m;
    m.number = number;
    m.subject = "Subject " + std::to_string(number);
    m.blocks = {"Text of " + std::to_string(number)};
    base.add_message(m);
  }
  base.open(dir);
  // The zeros set no lower or upper limit on the message numbers, so all three are held.
  hold_records(3, 0, 0);
  // The BBS then changes a header, adds one and empties the text file.
  std::string headers = base.header_bytes;
  // This offset is 302, or 187 + 115: the first subject character of header 2. "Rewritten" is as
  // long as "Subject 2", so the count byte stays right and nothing after it moves.
  headers.replace(2 * msg_header_bytes - 1 - 71, 9, "Rewritten");
  headers += base.header_bytes.substr(0, msg_header_bytes);
  // The appended header is a copy of number 1, whose high byte is 0, so changing the low byte
  // alone makes it number 4.
  headers[3 * msg_header_bytes] = 4;
  test::write_file(dir / "MSGHDR.BBS", headers);
  test::write_file(dir / "MSGTXT.BBS", "");
  MsgHeader h;
  ASSERT_EQ(read_header(2, &h), 0);
  EXPECT_EQ(text_of(h.subject.count, h.subject.chars), "Subject 2");
  ASSERT_EQ(read_header(4, &h), 0) << "past the copy: read from the file";
  EXPECT_EQ(h.number, 4);
  ASSERT_EQ(read_header(3, &h), 0);
  // The pointer leads to the raw block, count byte first. A range is answered whole or not at all:
  // one block too many gives nullptr.
  const uint8_t* text = held_text_blocks(h.first_block, h.block_count);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "Text of 3");
  EXPECT_EQ(held_text_blocks(h.first_block, 2), nullptr) << "a block past the copy";
  // Copies made above must not last into the next part, where header 1 is expected to be
  // unreadable.
  test::close_test_base();

  // Only the numbers -FIRST and -LAST let through are held.
  base.open(dir);
  hold_records(3, 2, 2);
  test::write_file(dir / "MSGHDR.BBS", "");
  EXPECT_EQ(read_header(2, &h), 0);
  EXPECT_EQ(read_header(1, &h), -1);
  EXPECT_EQ(read_header(3, &h), -1);
}

TEST_F(RecordsTest, NothingIsHeldWhenItDoesNotPayOrThereIsNoMemory) {
  test::TestMessage m;
  m.number = 100;  // a header file of 18,700 bytes for one message
  m.blocks = {"Text"};
  base.add_message(m);
  MsgHeader h;
  // For one message the header file does not pay, its one text block does; for 1000
  // both would, but the first copy (the header file's) finds no memory.
  for (bool memory : {true, false}) {
    base.open(dir);
    // Comes after base.open, so that allocation number 1 is the first one hold_records makes.
    if (!memory) fail_allocation_number(1);
    hold_records(memory ? 1 : 1000, 0, 0);
    fail_allocation_number(0);
    // Text is held in both rounds, so a failed copy of the headers does not stop the copy of the
    // text.
    EXPECT_NE(held_text_blocks(0, 1), nullptr) << memory;
    // With the file empty, header 100 could come only from a copy, so the failed read proves none
    // was made. The next round's base.open needs the file's contents back.
    test::write_file(dir / "MSGHDR.BBS", "");
    EXPECT_EQ(read_header(100, &h), -1) << memory;
    test::close_test_base();
  }
}

TEST_F(RecordsTest, MsgInfoHoldsTheActiveCounts) {
  base.active[0] = 3;
  base.active[199] = 0x1234;
  base.open(dir);
  MsgInfo info;
  ASSERT_EQ(read_msg_info(&info), 0);
  EXPECT_EQ(info.active_counts[0], 3);
  EXPECT_EQ(info.active_counts[1], 0);
  EXPECT_EQ(info.active_counts[199], 0x1234);
}

TEST_F(RecordsTest, AShortMsgInfoCannotBeRead) {
  // The last count, index 199, takes bytes 404 and 405, so 405 bytes lack its high byte. The whole
  // record is refused, though the other counts are complete.
  base.info_size = 405;
  base.open(dir);
  MsgInfo info;
  EXPECT_EQ(read_msg_info(&info), -1);
}

TEST_F(RecordsTest, BoardRecordsGiveTheirNamesOrAnEmptyOne) {
  base.name_board(1, "General Chat");
  base.name_board(3, "Files & Uploads");
  base.board_bytes.resize(3 * board_record_bytes - 1);  // board 3's record is torn
  base.open(dir);
  BoardRecord board;
  read_board_record(1, &board);
  EXPECT_EQ(text_of(board.name.count, board.name.chars), "General Chat");
  // The same BoardRecord still holds "General Chat", so the empty name shows that a read replaces
  // what was there. That holds for the torn record 3 and for 200, past the end, as well.
  read_board_record(2, &board);
  EXPECT_EQ(field_length(board.name), 0);
  read_board_record(3, &board);
  EXPECT_EQ(field_length(board.name), 0);
  read_board_record(200, &board);
  EXPECT_EQ(field_length(board.name), 0);
  read_board_record(1, &board);
  EXPECT_EQ(text_of(board.name.count, board.name.chars), "General Chat");
}

}  // namespace
}  // namespace cvx
