// A small message base built byte by byte in a scratch directory and opened into
// message_base(), as the configuration step would leave it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "export/criteria.h"
#include "export/record_layout.h"
#include "export/records.h"
#include "platform/out_file.h"
#include "support/crlf.h"
#include "support/fresh_pc.h"
#include "support/temp_files.h"

namespace cvx::test {

// The separators of an exported header block, as written (before CR LF).
inline const std::string double_line = std::string(79, '\xCD') + "\n";
inline const std::string single_line = std::string(79, '\xC4') + "\n";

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

// A message in the text form, handed to the text writer as the export hands it: 0, or
// -1 when a text block could not be read whole.
int write_text_message(OutFile* out, const MsgHeader& header, const BoardRecord& board, unsigned position,
                       unsigned count, bool include_kludges = false);
// What the text writer makes of a message with these text blocks, from its body on
// (the closing empty line included), with CR LF as written: the message is the only
// one of a base opened afresh in the directory, which stays open.
std::string text_body_of(const TempDir& dir, const std::vector<std::string>& blocks, bool include_kludges);

// read_board_entry, called again for as long as the scan goes on: 0 or -1.
int next_board_entry(int board, MsgIdxEntry* entry);

// The fixture of the export's tests: a fresh PC (FreshPcTest), the export criteria
// back to their defaults, and after each test no base left open.
class FreshExportTest : public FreshPcTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The same fresh start within a test, for a table of cases (the base stays open).
  static void start_fresh();
};

// The fixture of the tests that export a TestBase: its directory, one for the output
// files, and the criteria to fill.
class ExportRunTest : public FreshExportTest {
 protected:
  TempDir dir;
  TempDir out_dir;
  TestBase base;
  ExportCriteria& criteria = export_criteria();

  // A message whose text is "Text of NUMBER".
  void add(int number, int board, const char* to = "All", const char* from = "Pat Sample",
           const char* subject = "Hello");
  // Writes and opens the base (closing the one a run before left open) and exports it:
  // export_messages()'s result.
  int run();
};

}  // namespace cvx::test
