// What an export reports of itself (export_result()), whatever its format, and the
// archive formats under Esc: the file being written is given up for the old one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/criteria.h"
#include "export/export_result.h"
#include "export/run_settings.h"
#include "export_fixture.h"
#include "platform/keyboard.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::read_file;

// Lays the small base that both tests export: messages 1 to 3 on board 1, messages 4 and 5 on
// board 3. gtest builds the fixture anew for each test, but the loops inside a test run several
// exports over the same base and criteria.
class ExportResultTest : public test::ExportRunTest {
 protected:
  void SetUp() override {
    ExportRunTest::SetUp();
    for (int number = 1; number <= 3; ++number) add(number, 1);
    add(4, 3);
    add(5, 3);
    // The array starts at board 1, so this selects boards 1, 2 and 3. Board 2 holds no message,
    // which lets the first test show that an empty board gets neither an entry in the result nor a
    // file.
    criteria.selected_boards[0] = criteria.selected_boards[1] = criteria.selected_boards[2] = 1;
  }
};

TEST_F(ExportResultTest, CountsMessagesBoardsFilesAndBytesInEveryFormat) {
  for (ExportFormat format : {ExportFormat::text, ExportFormat::mbox, ExportFormat::jsonl}) {
    for (bool multiple : {false, true}) {
      SCOPED_TRACE(std::string(export_format_name(format)) + (multiple ? " per board" : " one file"));
      run_settings().format = format;
      criteria.multiple_files = multiple;
      criteria.output_name = out_dir / "OUT.X";
      ASSERT_EQ(run(), 0);
      const ExportResult& r = export_result();
      // Five in each of the six runs: the counts of one export do not carry over into the next.
      EXPECT_EQ(r.messages, 5u);
      EXPECT_EQ(r.boards, (std::vector<int>{1, 3}));
      EXPECT_FALSE(r.failed);
      EXPECT_FALSE(r.stopped_by_esc);
      std::vector<std::string> names =
          multiple ? std::vector<std::string>{"OUT001.X", "OUT003.X"} : std::vector<std::string>{"OUT.X"};
      // Has to stop the test on a mismatch, because the loop below indexes r.files by the expected
      // names.
      ASSERT_EQ(r.files.size(), names.size());
      uint64_t total = 0;
      for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(r.files[i].name, out_dir / names[i]);
        EXPECT_EQ(r.files[i].bytes, read_file(out_dir / names[i]).size());
        EXPECT_EQ(r.files[i].messages, multiple ? (i == 0 ? 3u : 2u) : 5u);
        total += r.files[i].bytes;
      }
      EXPECT_EQ(r.bytes, total);
    }
  }
}

// Esc within a board gives an archive's file up: the old one stays byte for byte (or
// no file is made), the board files finished before it are replaced, and the run
// still ends as Esc ends it, with 0. The check before board 1 takes "a", those before
// its messages "b", "c" and "d", the one before board 2 "e", before board 3 "f",
// before its first message "g"; the one before its second finds Esc.
TEST_F(ExportResultTest, EscGivesUpTheArchiveBeingWrittenAndKeepsTheOldOne) {
  for (ExportFormat format : {ExportFormat::mbox, ExportFormat::jsonl}) {
    for (bool multiple : {false, true}) {
      for (bool old_file : {false, true}) {
        SCOPED_TRACE(std::string(export_format_name(format)) + (multiple ? " per board" : " one file") +
                     (old_file ? ", over an old file" : ", no old file"));
        run_settings().format = format;
        criteria.multiple_files = multiple;
        criteria.output_name = out_dir / "OUT.X";
        const char* names[] = {"OUT.X", "OUT001.X", "OUT003.X"};
        for (const char* name : names) {
          if (old_file) test::write_file(out_dir / name, std::string("last night's ") + name + "\n");
          else ::unlink((out_dir / name).c_str());
        }
        push_keys("abcdefg\x1b");
        ASSERT_EQ(run(), 0);
        EXPECT_TRUE(export_result().stopped_by_esc);
        // Board 3's first message was written, and went with its file.
        EXPECT_EQ(export_result().messages, multiple ? 3u : 0u);
        EXPECT_EQ(export_result().files.size(), multiple ? 1u : 0u);
        std::string board_one = read_file(out_dir / "OUT001.X");
        if (multiple) {
          EXPECT_NE(board_one.find("Text of 3"), std::string::npos) << board_one;
        } else {
          EXPECT_EQ(board_one, old_file ? "last night's OUT001.X\n" : "<missing>");
        }
        for (const char* name : {"OUT.X", "OUT003.X"}) {
          EXPECT_EQ(read_file(out_dir / name), old_file ? std::string("last night's ") + name + "\n" : "<missing>")
              << name;
        }
        EXPECT_EQ(test::list_dir(out_dir.path).find(".cvx-"), std::string::npos) << test::list_dir(out_dir.path);
        test::close_test_base();
      }
    }
  }
}

}  // namespace
}  // namespace cvx
