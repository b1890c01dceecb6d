// A small message base built byte by byte in a scratch directory and opened into
// message_base(), as the configuration step would leave it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base_limits.h"
#include "records/record_layout.h"
#include "records/records.h"
#include "support/fresh_pc.h"
#include "support/temp_files.h"

namespace cvx::test {

struct TestMessage {
  int number = 1;
  int board = 1;
  std::string from = "Pat Sample";
  std::string to = "All";
  std::string subject = "Hello";
  std::string date = "03-14-94";
  std::string time = "09:12";
  unsigned prev = 0, next = 0;
  // The text, one string per text block (each at most 255 bytes).
  std::vector<std::string> blocks;
};

// The body lines, each ended by a carriage return, in one block.
std::vector<std::string> body(std::initializer_list<const char*> lines);

struct TestBase {
  std::string board_bytes;   // MESSAGES.CV
  std::string index_bytes;   // MSGIDX.BBS
  std::string header_bytes;  // MSGHDR.BBS
  std::string text_bytes;    // MSGTXT.BBS
  uint16_t active[board_count] = {};
  std::size_t info_size = msg_info_bytes;  // MSGINFO.BBS is cut to this

  void name_board(int board, const std::string& name);
  void add_index(int number, int board);  // a bare entry; counts nothing
  // Index entry, header record at its number and text blocks; the board's live count
  // goes up by one.
  void add_message(const TestMessage& message);
  // Writes the five files into the directory and opens them into message_base().
  void open(const TempDir& dir) const;
};

// Closes whatever open() opened.
void close_test_base();

// read_board_entry, called again for as long as the scan goes on: 0 or -1.
int next_board_entry(int board, MsgIdxEntry* entry);

// The fixture of the tests that read a TestBase: a fresh PC (FreshPcTest), and after
// each test no base left open.
class FreshBaseTest : public FreshPcTest {
 protected:
  void TearDown() override;
};

}  // namespace cvx::test
