/*
 * Builds a message base as raw bytes in memory, then writes it out and opens it for the code under
 * test. The add functions append to or patch the byte strings, and nothing reaches the disk before
 * open(), which leaves its files in the shared message_base() until close_test_base() closes them.
 * Whoever opens a second base has to close the first one before that.
 */
#include "test_base.h"

#include <gtest/gtest.h>

#include "platform/dos_file.h"
#include "shell/message_base.h"

namespace cvx::test {
namespace {

// Stores the low byte first and grows the string when it is too short: 0xFF04 becomes 04 FF.
void put16(std::string* bytes, std::size_t at, unsigned value) {
  if (bytes->size() < at + 2) bytes->resize(at + 2, '\0');
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// Writes a length byte and then the characters, without clearing what lies behind them. The text
// must fit its field, or it runs into the next one: the time at 27 has room for 5 characters
// before the date at 33.
void put_text(std::string* bytes, std::size_t at, const std::string& text) {
  (*bytes)[at] = static_cast<char>(text.size());
  bytes->replace(at + 1, text.size(), text);
}

// A buffer of 0 leaves the file with the buffer in_open() gave it.
InFile* open_with_buffer(const std::string& path, std::size_t buffer) {
  InFile* file = in_open(path.c_str());
  EXPECT_NE(file, nullptr) << path;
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
  return {text};
}

void TestBase::name_board(int board, const std::string& name) {
  std::size_t at = static_cast<std::size_t>(board - 1) * 128;
  if (board_bytes.size() < at + 128) board_bytes.resize(at + 128, '\0');
  put_text(&board_bytes, at, name);
}

// An entry takes three bytes, the number in two and the board in one; -252 on board 4 is 04 FF 04.
void TestBase::add_index(int number, int board) {
  std::string entry(3, '\0');
  put16(&entry, 0, static_cast<unsigned>(number) & 0xFFFF);
  entry[2] = static_cast<char>(board);
  index_bytes += entry;
}

void TestBase::add_message(const TestMessage& m) {
  add_index(m.number, m.board);
  ++active[m.board - 1];
  std::string record(187, '\0');
  put16(&record, 0, static_cast<unsigned>(m.number) & 0xFFFF);
  put16(&record, 2, m.prev);
  put16(&record, 4, m.next);
  // The message's first text block, counted in blocks of 256 bytes. It has to be taken before the
  // loop below appends the blocks: after two earlier blocks, 512 / 256 gives 2.
  put16(&record, 8, static_cast<unsigned>(text_bytes.size() / 256));
  put16(&record, 10, static_cast<unsigned>(m.blocks.size()));
  put_text(&record, 27, m.time);
  put_text(&record, 33, m.date);
  put_text(&record, 42, m.to);
  put_text(&record, 78, m.from);
  put_text(&record, 114, m.subject);
  // The number, which must be at least 1, decides the record's place, not the order of adding:
  // message 5 goes to byte 748. Skipped numbers stay zero-filled, and a repeated number overwrites
  // the earlier header.
  std::size_t at = static_cast<std::size_t>(m.number - 1) * 187;
  if (header_bytes.size() < at + 187) header_bytes.resize(at + 187, '\0');
  header_bytes.replace(at, 187, record);
  for (const std::string& block : m.blocks) {
    std::string bytes(256, '\0');
    bytes[0] = static_cast<char>(block.size());
    bytes.replace(1, block.size(), block);
    text_bytes += bytes;
  }
}

void TestBase::open(const TempDir& dir) const {
  std::string info(406, '\0');
  // Board n + 1 has its count at byte 6 + 2n, so 200 boards end exactly at byte 406.
  for (int n = 0; n < 200; ++n) put16(&info, 6 + 2 * static_cast<std::size_t>(n), active[n]);
  info.resize(info_size);
  std::string boards = board_bytes;
  // With no board named, the file still gets 200 blank records, so that a read of a board finds
  // one.
  if (boards.empty()) boards.assign(200 * 128, '\0');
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

// Puts a CR before each LF without looking at what precedes it, so text that already has CR LF
// would get a second CR. A CR by itself passes through unchanged.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace cvx::test
