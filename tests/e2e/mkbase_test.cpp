// mkbase writes the records byte for byte where the BBS keeps them (the layout the
// program reads by, itself checked against hand-laid bytes in the records test).
#include <gtest/gtest.h>

#include <string>

#include "export/criteria.h"
#include "records/record_layout.h"
#include "shell/config_record.h"
#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::make_base;
using test::read_file;
using test::TempDir;

// Builds message bases with mkbase, from short descriptions and from its generator, then reads the
// files back as raw bytes and compares them with the layout constants or with literal bytes.
// Numbers are decoded here by hand, low byte first, so a mistake in the program's own reading code
// can't hide one in the writer. Sizes are asserted before offsets are used, and s.at throws on a
// read past the end, so a short file fails the test instead of reading stray memory.
unsigned u8(const std::string& s, std::size_t at) { return static_cast<unsigned char>(s.at(at)); }
// Low byte first: the bytes 07 00 give 7 and FF FF give 65535. The shift binds tighter than the |,
// so only the second byte is moved up.
unsigned u16(const std::string& s, std::size_t at) { return u8(s, at) | u8(s, at + 1) << 8; }
// A length-prefixed field: its count byte and its characters up to the count.
std::string counted(const std::string& s, std::size_t at) { return s.substr(at + 1, u8(s, at)); }

// Each test gets its own fixture object and so its own directory. file() looks under bbs/, where
// make_base puts a base when no other name is passed.
class MkbaseTest : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { ASSERT_FALSE(dir.path.empty()); }
  std::string file(const std::string& name) { return read_file(dir / ("bbs/" + name)); }
};

TEST_F(MkbaseTest, RecordsAreWhereTheBbsKeepsThem) {
  // The messages come as 3, 1, 2 on purpose: the index and the text blocks follow the order of
  // description, while the headers are placed by message number. The doubled backslashes leave the
  // escapes for mkbase to decode.
  const char description[] =
      "board 2 \"Café\"\n"
      "board 3 \"Counted\" count 200\n"
      "index 7 9           # a bare entry before the messages\n"
      "message 3 2\n"
      "  from \"Pat Sample\"\n  to \"All\"\n  subject \"Hello\"\n  date \"03-14-94\"\n  time \"09:12\"\n"
      "  prev 1\n  next 65535\n  to_count 40\n"
      "  text \"\\x01MSGID\\r\\e[0m\"\n  break\n  line \"ok\"\n"
      "end\n"
      "message 1 2\n  deleted\n  line \"gone\"\nend\n"
      "message 2 3\n  header_number -5\n  first_block 9\n  block_count 4\nend\n"
      "index -1 2\n"
      "active 3 6\n";
  ASSERT_EQ(make_base(dir.path, description), 0);

  std::string index = file("MSGIDX.BBS");
  ASSERT_EQ(index.size(), 15u);
  // Five entries of three bytes, number then board. The deleted message 1 and the bare -1 both
  // appear as FF FF with board 2. The explicit length 15 is needed because the literal contains
  // zero bytes.
  EXPECT_EQ(index, std::string("\x07\x00\x09\x03\x00\x02\xFF\xFF\x02\x02\x00\x03\xFF\xFF\x02", 15));

  std::string info = file("MSGINFO.BBS");
  ASSERT_EQ(info.size(), std::size_t{msg_info_bytes});
  EXPECT_EQ(u16(info, msg_info_layout::active_counts_at + 2 * 1), 1u);  // board 2: one live entry (message 3)
  // The index has just one live entry for board 3, so 6 shows that the active line overrides the
  // counted value.
  EXPECT_EQ(u16(info, msg_info_layout::active_counts_at + 2 * 2), 6u);  // board 3: as given
  EXPECT_EQ(u16(info, msg_info_layout::active_counts_at + 2 * 8), 1u);  // board 9: the bare entry

  std::string headers = file("MSGHDR.BBS");
  // Three headers, not seven: the bare index entry for number 7 makes no header. Message n sits in
  // slot n - 1.
  ASSERT_EQ(headers.size(), 3u * msg_header_bytes);
  std::string h3 = headers.substr(2 * msg_header_bytes, msg_header_bytes);
  EXPECT_EQ(u16(h3, msg_header_layout::number_at), 3u);
  EXPECT_EQ(u16(h3, msg_header_layout::prev_reply_at), 1u);
  EXPECT_EQ(u16(h3, msg_header_layout::next_reply_at), 65535u);
  EXPECT_EQ(u16(h3, msg_header_layout::first_block_at), 0u);  // first block
  EXPECT_EQ(u16(h3, msg_header_layout::block_count_at), 2u);  // the break made two blocks
  EXPECT_EQ(counted(h3, msg_header_layout::time_text.at), "09:12");
  EXPECT_EQ(counted(h3, msg_header_layout::date_text.at), "03-14-94");
  // The count byte says 40 though only "All" is stored, so the characters are compared directly
  // instead of through counted().
  EXPECT_EQ(u8(h3, msg_header_layout::to_name.at), 40u);
  EXPECT_EQ(h3.substr(msg_header_layout::to_name.at + 1, 4), std::string("All\0", 4));
  EXPECT_EQ(counted(h3, msg_header_layout::from_name.at), "Pat Sample");
  EXPECT_EQ(counted(h3, msg_header_layout::subject.at), "Hello");
  std::string h1 = headers.substr(0, msg_header_bytes);
  EXPECT_EQ(u16(h1, msg_header_layout::number_at), 1u);
  EXPECT_EQ(u16(h1, msg_header_layout::first_block_at), 2u);  // after message 3's two blocks
  EXPECT_EQ(u16(h1, msg_header_layout::block_count_at), 1u);
  std::string h2 = headers.substr(msg_header_bytes, msg_header_bytes);
  // -5 kept in 16 bits is 65536 - 5 = 65531.
  EXPECT_EQ(u16(h2, msg_header_layout::number_at), 65531u);
  EXPECT_EQ(u16(h2, msg_header_layout::first_block_at), 9u);
  EXPECT_EQ(u16(h2, msg_header_layout::block_count_at), 4u);

  std::string text = file("MSGTXT.BBS");
  // Two blocks for message 3 and one for message 1. Message 2 claims four blocks from block 9 in
  // its header but has no text, so it adds none.
  ASSERT_EQ(text.size(), 3u * msg_text_block_bytes);
  // 1 + 5 + 1 + 4 = 11: the \x01, MSGID, the carriage return and the four-byte escape sequence. A
  // text item gets no carriage return of its own, while a line item does, which makes "ok" three
  // bytes.
  EXPECT_EQ(u8(text, 0), 11u);
  EXPECT_EQ(text.substr(1, 11), "\x01MSGID\r\x1b[0m");
  EXPECT_EQ(u8(text, msg_text_block_bytes), 3u);
  EXPECT_EQ(text.substr(msg_text_block_bytes + 1, 3), "ok\r");
  EXPECT_EQ(text.substr(2 * msg_text_block_bytes + 1, 5), "gone\r");

  std::string boards = file("MESSAGES.CV");
  ASSERT_EQ(boards.size(), std::size_t{board_count} * board_record_bytes);
  // Board n is record n - 1. The two UTF-8 bytes of é become the single byte 82.
  EXPECT_EQ(counted(boards, board_record_bytes), "Caf\x82");  // code page 437
  EXPECT_EQ(u8(boards, 2 * board_record_bytes), 200u);
  EXPECT_EQ(boards.substr(2 * board_record_bytes + 1, 7), "Counted");
  EXPECT_EQ(u8(boards, 0), 0u);

  std::string config = read_file(dir / "bbs/CONFIG.CV");
  ASSERT_EQ(config.size(), config_layout::bytes);
  EXPECT_EQ(counted(config, config_layout::message_base_path_at), dir.path + "/bbs/");
  EXPECT_EQ(counted(config, config_layout::system_path_at), dir.path + "/bbs/");
}

TEST_F(MkbaseTest, LongBodiesFillWholeBlocks) {
  std::string line(300, 'x');
  ASSERT_EQ(make_base(dir.path, "message 1 1\n  text \"" + line + "\"\nend\n"), 0);
  std::string text = file("MSGTXT.BBS");
  ASSERT_EQ(text.size(), 2u * msg_text_block_bytes);
  // The count is one byte, so a block holds at most 255 characters: 300 splits into 255 and 45.
  EXPECT_EQ(u8(text, 0), 255u);
  EXPECT_EQ(u8(text, msg_text_block_bytes), 45u);
  EXPECT_EQ(u16(file("MSGHDR.BBS"), msg_header_layout::block_count_at), 2u);
}

TEST_F(MkbaseTest, DirectoriesDrivesDamageAndNames) {
  const char description[] =
      "system_dir SYS\nmessage_base_dir BASE\nlower_case_names\n"
      "message 1 1\nend\n"
      "truncate MSGHDR.BBS 100\nomit MSGTXT.BBS\nconfig_size 3000\nmessage_base_path_count 70\n";
  ASSERT_EQ(make_base(dir.path, description, "bbs", {"--dos-root", "C:\\"}), 0);
  // Lower case applies to the file names; the directories keep the spelling they were given.
  EXPECT_EQ(test::list_dir(dir / "bbs"), "BASE SYS config.cv");
  EXPECT_EQ(test::list_dir(dir / "bbs/BASE"), "msghdr.bbs msgidx.bbs msginfo.bbs");
  EXPECT_EQ(read_file(dir / "bbs/BASE/msghdr.bbs").size(), 100u);
  std::string config = read_file(dir / "bbs/config.cv");
  ASSERT_EQ(config.size(), 3000u);
  // The path is 8 characters long, but the count is forced to 70, so the next check takes the 8 by
  // length.
  EXPECT_EQ(u8(config, config_layout::message_base_path_at), 70u);
  EXPECT_EQ(config.substr(config_layout::message_base_path_at + 1, 8), "C:\\BASE\\");
  EXPECT_EQ(counted(config, config_layout::system_path_at), "C:\\SYS\\");
}

TEST_F(MkbaseTest, ABadDescriptionIsRefusedWithItsLine) {
  // In turn: a board number too high, a message without its end, an unknown escape, an unknown
  // keyword, and a euro sign, which code page 437 lacks.
  for (const char* bad : {"board 201 \"x\"\n", "message 1 1\n", "message 1 1\n  line \"\\q\"\nend\n", "bogus\n",
                          "message 1 1\n  line \"\xE2\x82\xAC\"\nend\n"}) {
    TempDir fresh;
    EXPECT_NE(make_base(fresh.path, bad), 0) << bad;
  }
}

TEST_F(MkbaseTest, GeneratedBasesAreShuffledAndTheSameForTheSameSeed) {
  auto generate = [&](const std::string& out) {
    return test::run_binary(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "300", "--boards", "7", "--seed",
                                                       "42", "--text-bytes", "150000", out})
        .status;
  };
  ASSERT_EQ(generate(dir / "a"), 0);
  ASSERT_EQ(generate(dir / "b"), 0);
  for (const char* name : {"CONFIG.CV", "MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"}) {
    if (std::string(name) != "CONFIG.CV") {  // CONFIG.CV names its own directory
      EXPECT_EQ(read_file(dir / ("a/" + std::string(name))), read_file(dir / ("b/" + std::string(name)))) << name;
    }
  }
  std::string index = read_file(dir / "a/MSGIDX.BBS"), info = read_file(dir / "a/MSGINFO.BBS");
  ASSERT_EQ(index.size(), 900u);
  // One slot more than needed, so numbers and boards index from 1.
  std::vector<int> seen(301, 0), per_board(8, 0);
  bool in_order = true;
  for (std::size_t i = 0; i < 300; ++i) {
    std::size_t entry = msg_idx_entry_bytes * i;
    unsigned number = u16(index, entry), board = u8(index, entry + msg_idx_layout::board_at);
    // Must stop the test on failure, since both values index the vectors just below.
    ASSERT_TRUE(number >= 1 && number <= 300 && board >= 1 && board <= 7);
    ++seen[number];
    ++per_board[board];
    if (number != i + 1) in_order = false;
  }
  EXPECT_FALSE(in_order);
  for (unsigned n = 1; n <= 300; ++n) EXPECT_EQ(seen[n], 1);
  for (unsigned b = 1; b <= 7; ++b)
    EXPECT_EQ(u16(info, msg_info_layout::active_counts_at + 2 * (b - 1)), static_cast<unsigned>(per_board[b]));
  std::string headers = read_file(dir / "a/MSGHDR.BBS"), text = read_file(dir / "a/MSGTXT.BBS");
  ASSERT_EQ(headers.size(), 300u * msg_header_bytes);
  // The blocks follow each other without gaps, every one full.
  unsigned next_block = 0;
  // Walks the headers by message number: each must start where the blocks of the one before ended,
  // although the index is shuffled.
  for (unsigned n = 1; n <= 300; ++n) {
    EXPECT_EQ(u16(headers, (n - 1) * msg_header_bytes + msg_header_layout::first_block_at), next_block);
    next_block += u16(headers, (n - 1) * msg_header_bytes + msg_header_layout::block_count_at);
  }
  EXPECT_EQ(text.size(), next_block * msg_text_block_bytes);
  // Whole blocks only: 150000 / 255 rounds down to 588, and the 60 bytes left over make no block.
  EXPECT_EQ(next_block, 150000u / 255);
}

}  // namespace
}  // namespace cvx
