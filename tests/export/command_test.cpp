/*
 * Runs the export command with argument lists against a one-message base on disk, then checks the
 * returned outcome, the headless host's transcript and the files left in the output directory. The
 * fixture builds and opens the base before each test, and DOS names on drive X lead to a temporary
 * directory. Tests that run the command repeatedly must reset state between runs, since criteria,
 * transcript and open base outlive a call.
 */
#include "export/export_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "export/criteria.h"
#include "export/export_texts.h"
#include "export_fixture.h"
#include "platform/headless_host.h"
#include "platform/keyboard.h"
#include "support/screen_probe.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::list_dir;
using test::read_file;
using test::ScopedEnv;
using test::TempDir;

// Compared with the whole transcript, so an extra box or message also fails the test.
const char success_transcript[] = "\nMessage Export Successful.  Exiting...\n\n";

class CommandTest : public test::FreshExportTest {
 protected:
  TempDir dir;
  TempDir out_dir;
  test::TestBase base;
  // Must stay below out_dir: members are built in declaration order, and this one reads
  // out_dir.path.
  ScopedEnv drive{"CVX_DRIVE_X", out_dir.path.c_str()};

  void SetUp() override {
    FreshExportTest::SetUp();
    test::TestMessage m;
    m.blocks = test::body({"Hello, world."});
    base.add_message(m);
    base.open(dir);
  }
  // The list holds no program name, so its first element is already an option. An empty list gives
  // a count of 0, and data() may then be null.
  ExportOutcome run(std::vector<const char*> args) {
    return run_export_command(static_cast<int>(args.size()), args.data());
  }
};

std::string help_transcript() {
  std::string text;
  for (const char* line : export_help_lines) {
    std::string trimmed = line;
    // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    text += trimmed + "\n";
  }
  return text;
}

TEST_F(CommandTest, TheHelpLinesOfTheOptionsShareOneLength) {
  for (int i = 2; i <= 12; ++i) {
    EXPECT_EQ(std::strlen(export_help_lines[i]), 59u) << export_help_lines[i];
    EXPECT_EQ(export_help_lines[i][0], '-');
    EXPECT_NE(export_help_lines[i][19], ' ') << "descriptions start in column 20";
    EXPECT_EQ(export_help_lines[i][18], ' ');
  }
}

TEST_F(CommandTest, UnusableCommandLinesShowTheHelpOrAskForAName) {
  // An output name without boards brings the help, while boards without a name, or with an empty
  // one, bring the error.
  const struct {
    std::vector<const char*> args;
    std::string transcript;
  } cases[] = {
      {{}, help_transcript()},
      {{"-T", "x", "-O", "x:\\out.txt"}, help_transcript()},
      {{"stray"}, help_transcript()},
      {{"-B", "1"}, "ERROR\n\nNo Output Filename Specified\n"},
      {{"-B", "1", "-OUT"}, "ERROR\n\nNo Output Filename Specified\n"},
      {{"-OUT", "", "-B", "1"}, "ERROR\n\nNo Output Filename Specified\n"},
  };
  for (const auto& c : cases) {
    start_fresh();
    EXPECT_EQ(run(c.args), ExportOutcome::unusable_command);
    EXPECT_EQ(headless_transcript(), c.transcript);
    EXPECT_EQ(list_dir(out_dir.path), "") << "no file is created";
  }
}

TEST_F(CommandTest, TheHelpBoxWaitsUpToSixtySeconds) {
  run({});
  // The PC timer ticks about 18.2 times a second, so 60 seconds are 1092 ticks; the integer
  // division accepts 1092 to 2183.
  EXPECT_EQ(headless_ticks_run() / 1092, 1u);
}

TEST_F(CommandTest, AFinishedExportEndsWithTheSuccessBox) {
  std::string before = test::screen_bytes();
  EXPECT_EQ(run({"-b", "1", "-out", "x:\\result.txt"}), ExportOutcome::exported);
  EXPECT_EQ(headless_transcript(), success_transcript);
  EXPECT_NE(read_file(out_dir / "result.txt").find("Hello, world.\r\n"), std::string::npos);
  EXPECT_EQ(test::screen_bytes(), before) << "the progress window and the box are gone";
}

TEST_F(CommandTest, EscStillEndsWithTheSuccessBox) {
  // Queued before the run, so the key is already waiting when the export first looks at the
  // keyboard.
  push_key(key_esc);
  EXPECT_EQ(run({"-B", "*", "-O", "x:\\out.txt"}), ExportOutcome::exported);
  EXPECT_EQ(read_file(out_dir / "out.txt"), "");
  EXPECT_EQ(headless_transcript(), success_transcript);
}

TEST_F(CommandTest, AnErrorBoxMeansNoSuccessBox) {
  // On Linux this device opens normally but fails writes as if the disk were full.
  EXPECT_EQ(run({"-B", "1", "-OUT", "/dev/full"}), ExportOutcome::error_shown);
  EXPECT_EQ(headless_transcript(), "ERROR\n\nUnable To Write Output File\n");
}

TEST_F(CommandTest, UserAndThreadsChangeNothing) {
  ASSERT_EQ(run({"-B", "1", "-O", "x:\\plain.txt"}), ExportOutcome::exported);
  // Criteria set by the first run would otherwise carry over into the second.
  reset_export_criteria();
  test::close_test_base();
  base.open(dir);
  ASSERT_EQ(run({"-B", "1", "-USER", "Somebody Else", "-THREADS", "-O", "x:\\user.txt"}), ExportOutcome::exported);
  EXPECT_EQ(read_file(out_dir / "USER.TXT"), read_file(out_dir / "PLAIN.TXT"));
}

}  // namespace
}  // namespace cvx
