/*
 * Builds the five files of a message base as strings in memory, then writes them to disk and opens
 * them for the code under test. The add and name calls encode records into those strings, and
 * open() writes them out, so records added later do not reach the files. The opened files live in
 * the shared message_base(), which is why the fixture closes them after each test.
 */
#include "support/test_base.h"

#include <gtest/gtest.h>

#include <cstring>

#include "files/in_file.h"
#include "records/board_entries.h"
#include "records/record_encoders.h"
#include "shell/message_base.h"

namespace cvx::test {
namespace {

// Room for one more record of `size` bytes at `at` (cleared), and where it starts.
uint8_t* record_at(std::string* bytes, std::size_t at, std::size_t size) {
  // Only ever grows, filling any gap with zeros; the pointer holds until the string is next
  // resized.
  if (bytes->size() < at + size) bytes->resize(at + size, '\0');
  return reinterpret_cast<uint8_t*>(bytes->data() + at);
}

InFile* open_with_buffer(const std::string& path, std::size_t buffer) {
  InFile* file = in_open(path.c_str());
  EXPECT_NE(file, nullptr) << path;
  // A size of 0 leaves the buffering as in_open set it.
  if (file && buffer) in_set_buffer(file, buffer);
  return file;
}

}  // namespace

std::vector<std::string> body(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    text += line;
    text += '\r';
  }
  // All lines share one block, so together with their carriage returns they must stay within 255
  // bytes.
  return {text};
}

void TestBase::name_board(int board, const std::string& name) {
  encode_board_record(
      {name}, record_at(&board_bytes, static_cast<std::size_t>(board - 1) * board_record_bytes, board_record_bytes));
}

void TestBase::add_index(int number, int board) {
  encode_index_entry(static_cast<uint16_t>(number), static_cast<uint8_t>(board),
                     record_at(&index_bytes, index_bytes.size(), msg_idx_entry_bytes));
}

void TestBase::add_message(const TestMessage& m) {
  add_index(m.number, m.board);
  // Boards count from 1 and the number is not checked: it must lie in 1 to board_count.
  ++active[m.board - 1];
  HeaderFields fields;
  fields.number = static_cast<uint16_t>(m.number);
  fields.prev_reply = static_cast<uint16_t>(m.prev);
  fields.next_reply = static_cast<uint16_t>(m.next);
  // Taken before this message's blocks are appended: with three blocks already stored, its text
  // starts at block 3.
  fields.first_block = static_cast<uint16_t>(text_bytes.size() / msg_text_block_bytes);
  fields.block_count = static_cast<uint16_t>(m.blocks.size());
  fields.time_text = {m.time};
  fields.date_text = {m.date};
  fields.to_name = {m.to};
  fields.from_name = {m.from};
  fields.subject = {m.subject};
  // The number fixes the place: adding message 3 first leaves two zeroed records before it.
  uint8_t* record =
      record_at(&header_bytes, static_cast<std::size_t>(m.number - 1) * msg_header_bytes, msg_header_bytes);
  // Clears what an earlier message with the same number left here.
  std::memset(record, 0, msg_header_bytes);
  encode_header(fields, record);
  for (const std::string& block : m.blocks) {
    encode_text_block(block, record_at(&text_bytes, text_bytes.size(), msg_text_block_bytes));
  }
}

void TestBase::open(const TempDir& dir) const {
  std::string info;
  encode_msg_info(active, record_at(&info, 0, msg_info_bytes));
  // Resized after encoding, so a test can set info_size lower to get a file that ends early.
  info.resize(info_size);
  std::string boards = board_bytes;
  // With no board named, the file still holds a full set of zeroed records.
  if (boards.empty()) boards.assign(board_count * board_record_bytes, '\0');
  write_file(dir / "MESSAGES.CV", boards);
  write_file(dir / "MSGINFO.BBS", info);
  write_file(dir / "MSGIDX.BBS", index_bytes);
  write_file(dir / "MSGHDR.BBS", header_bytes);
  write_file(dir / "MSGTXT.BBS", text_bytes);
  MessageBaseFiles& files = message_base();
  files.board_file = open_with_buffer(dir / "MESSAGES.CV", 0);
  files.info_file = open_with_buffer(dir / "MSGINFO.BBS", 0);
  files.index_file = open_with_buffer(dir / "MSGIDX.BBS", 768);
  files.header_file = open_with_buffer(dir / "MSGHDR.BBS", 748);
  files.text_file = open_with_buffer(dir / "MSGTXT.BBS", 2048);
}

void close_test_base() {
  MessageBaseFiles& files = message_base();
  for (InFile** file : {&files.info_file, &files.index_file, &files.header_file, &files.text_file, &files.board_file}) {
    in_close(*file);
    *file = nullptr;
  }
}

int next_board_entry(int board, MsgIdxEntry* entry) {
  int found;
  while ((found = read_board_entry(board, entry)) == index_scan_goes_on) {
  }
  return found;
}

void FreshBaseTest::TearDown() {
  // The files are closed before the host and PC are reset.
  close_test_base();
  FreshPcTest::TearDown();
}

}  // namespace cvx::test
