// What an export reports of itself (export_result()), whatever its format, and the
// archive formats under Esc: the message in hand is finished and the file ends after
// it.
#include <gtest/gtest.h>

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

class ExportResultTest : public test::ExportRunTest {
 protected:
  void SetUp() override {
    ExportRunTest::SetUp();
    for (int number = 1; number <= 3; ++number) add(number, 1);
    add(4, 3);
    add(5, 3);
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
      EXPECT_EQ(r.messages, 5u);
      EXPECT_EQ(r.boards, (std::vector<int>{1, 3}));
      EXPECT_FALSE(r.failed);
      EXPECT_FALSE(r.stopped_by_esc);
      std::vector<std::string> names =
          multiple ? std::vector<std::string>{"OUT001.X", "OUT003.X"} : std::vector<std::string>{"OUT.X"};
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

// Esc before board 1's third message: two messages, each whole, and the run says it
// was stopped.
TEST_F(ExportResultTest, EscLeavesArchivesEndingAfterTheMessageInHand) {
  for (ExportFormat format : {ExportFormat::mbox, ExportFormat::jsonl}) {
    SCOPED_TRACE(export_format_name(format));
    run_settings().format = format;
    criteria.output_name = out_dir / "OUT.X";
    push_keys("abc\x1b");
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(export_result().stopped_by_esc);
    EXPECT_EQ(export_result().messages, 2u);
    std::string file = read_file(out_dir / "OUT.X");
    if (format == ExportFormat::jsonl) {
      EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 2);
      EXPECT_EQ(file.back(), '\n');
    } else {
      EXPECT_EQ(file.rfind("From ", 0), 0u);
      EXPECT_NE(file.find("\n\nFrom "), std::string::npos);
      EXPECT_EQ(file.substr(file.size() - 2), "\n\n");
      EXPECT_NE(file.find("Text of 2\n\n"), std::string::npos);
      EXPECT_EQ(file.find("Text of 3"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace cvx
