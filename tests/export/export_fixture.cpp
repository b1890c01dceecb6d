/*
 * Runs the export inside tests and reads back what it wrote. The export criteria and run settings
 * outlive a single test, so the fixture resets them before and after each one, and start_fresh()
 * does the same between cases. run() and text_body_of() both close the open base before they open
 * another, because TestBase::open() overwrites the file pointers in message_base() without closing
 * them.
 */
#include "export_fixture.h"

#include <gtest/gtest.h>

#include "export/export_engine.h"
#include "export/message_source.h"
#include "export/run_settings.h"
#include "files/out_file.h"
#include "formats/text_writer.h"

namespace cvx::test {

void FreshExportTest::SetUp() {
  FreshBaseTest::SetUp();
  reset_export_criteria();
  reset_run_settings();
}

void FreshExportTest::TearDown() {
  reset_export_criteria();
  reset_run_settings();
  FreshBaseTest::TearDown();
}

void FreshExportTest::start_fresh() {
  FreshPcTest::start_fresh();
  reset_export_criteria();
  reset_run_settings();
}

void ExportRunTest::add(int number, int board, const char* to, const char* from, const char* subject) {
  TestMessage m;
  m.number = number;
  m.board = board;
  m.to = to;
  m.from = from;
  m.subject = subject;
  m.blocks = body({("Text of " + std::to_string(number)).c_str()});
  base.add_message(m);
}

int ExportRunTest::run() {
  close_test_base();
  base.open(dir);
  return export_messages();
}

int write_text_message(OutFile* out, const MsgHeader& header, const BoardRecord& board, unsigned position,
                       unsigned count, bool include_kludges) {
  TextWriter writer;
  writer.start_file(out);
  SourceMessage message{&header, &board, 1, position, count};
  return deliver_to<TextWriter>(&writer, message, include_kludges);
}

// The message keeps TestMessage's defaults, number 1 on board 1, which is why record 1 is read
// from both files.
std::string text_body_of(const TempDir& dir, const std::vector<std::string>& blocks, bool include_kludges) {
  close_test_base();
  TestBase base;
  TestMessage m;
  m.blocks = blocks;
  base.add_message(m);
  base.open(dir);
  MsgHeader header;
  EXPECT_EQ(read_header(1, &header), 0);
  BoardRecord board;
  read_board_record(1, &board);
  std::string path = dir / "body.txt";
  OutFile* out = out_create(path.c_str());
  EXPECT_NE(out, nullptr) << path;
  // EXPECT_NE records the failure but does not leave the function, so a null file has to be turned
  // away here.
  if (!out) return {};
  EXPECT_EQ(write_text_message(out, header, board, 1, 1, include_kludges), 0);
  EXPECT_EQ(out_close(out), 0);
  // The header block ends at the first single separator.
  std::string text = read_file(path);
  // The file holds CR LF, so the separator is converted before the search: 79 line characters and
  // two end bytes, 81 in total.
  std::string separator = crlf(single_line);
  std::size_t header_end = text.find(separator);
  EXPECT_NE(header_end, std::string::npos) << "no header block";
  if (header_end == std::string::npos) return {};
  return text.substr(header_end + separator.size());
}

}  // namespace cvx::test
