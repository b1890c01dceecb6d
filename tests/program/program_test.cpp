/*
 * Runs the whole program in process on a headless PC and checks its exit status, the screen and
 * cursor it leaves, its open files and the ticks its waits take. Each run reads the CV variable,
 * which the tests point at a good base, a broken one or a path that is not there. The message base
 * is shared state, so the fixture closes it before and after every test.
 */
#include "program/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "screen/cells.h"
#include "shell/message_base.h"
#include "support/fresh_pc.h"
#include "support/run_binary.h"
#include "support/screen_probe.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::make_base;
using test::ScopedEnv;
using test::TempDir;

// A DOS screen worth putting back: every cell different, the cursor somewhere odd.
void fill_dos_screen() {
  uint8_t* cells = video_memory();
  // The multiplier is odd, so the bytes run through all 256 values before repeating, and a picture
  // put back one column or one row off does not match.
  for (int i = 0; i < 80 * 25 * 2; ++i) cells[i] = static_cast<uint8_t>(i * 13 + 5);
  move_cursor(17, 9);
  set_cursor_shape(0x0607);
}

int run(std::vector<const char*> args) {
  args.insert(args.begin(), "cvx");
  return run_program(static_cast<int>(args.size()), args.data());
}

const MessageBaseFiles& files() { return message_base(); }
bool any_open() {
  return files().board_file || files().info_file || files().index_file || files().header_file || files().text_file;
}

class ProgramTest : public test::FreshPcTest {
 protected:
  TempDir dir;
  void SetUp() override {
    FreshPcTest::SetUp();
    close_message_base();
    ASSERT_FALSE(dir.path.empty());
    fill_dos_screen();
  }
  void TearDown() override {
    close_message_base();
    FreshPcTest::TearDown();
  }
};

TEST_F(ProgramTest, EveryOutcomePutsTheDosScreenBackAndClosesTheFiles) {
  const char base[] = "board 1 \"General\"\nmessage 1 1\n  line \"Hi\"\nend\n";
  ASSERT_EQ(make_base(dir.path, base, "good"), 0);
  ASSERT_EQ(make_base(dir.path, std::string(base) + "omit MSGHDR.BBS\n", "broken"), 0);
  // The cases keep c_str() pointers into these strings, so they must outlive the loop.
  std::string good = dir / "good", broken = dir / "broken", output = dir / "OUT.TXT";
  struct Case {
    std::vector<const char*> args;
    const char* cv;
    int status;
  } cases[] = {
      {{}, "/nowhere", 0},           {{"HELP"}, good.c_str(), 2},
      {{"HELP"}, broken.c_str(), 1}, {{"EXPORT", "-B", "1", "-OUT", "X"}, broken.c_str(), 1},
      {{"ex"}, good.c_str(), 2},     {{"Export", "-B", "*", "-OUT", output.c_str()}, good.c_str(), 0},
  };
  for (const Case& c : cases) {
    headless_reset();
    fill_dos_screen();
    std::string before = test::screen_bytes();
    ScopedEnv cv("CV", c.cv);
    EXPECT_EQ(run(c.args), c.status) << (c.args.empty() ? "(none)" : c.args[0]) << " " << c.cv;
    EXPECT_EQ(test::screen_bytes(), before);
    EXPECT_EQ(get_cursor_col(), 17);
    EXPECT_EQ(get_cursor_row(), 9);
    EXPECT_EQ(get_cursor_shape(), 0x0607);
    EXPECT_FALSE(any_open());
  }
  // Only the last case, the one with status 0 and a good base, names this file.
  EXPECT_TRUE(test::file_exists(output));
}

// The notices wait 5 and 10 seconds and the help 60 (as ticks, seconds * 182 / 10); a
// key typed ahead ends the first notice and is thrown away with it.
TEST_F(ProgramTest, TheNoticesAndTheHelpWaitTheirTimesAndAKeyEndsOnlyTheFirst) {
  ScopedEnv cv("CV", "/nowhere");
  EXPECT_EQ(run({}), 0);
  unsigned all = headless_ticks_run();
  // 5, 10 and 60 seconds make 91 + 182 + 1092 = 1365 ticks; up to 6 more are allowed.
  EXPECT_GE(all, 91u + 182u + 1092u);
  EXPECT_LE(all, 91u + 182u + 1092u + 6u);

  headless_reset();
  headless_type_text("xy");
  EXPECT_EQ(run({}), 0);
  // Two keys were waiting. Had the second outlived the first notice, it would have cut a later
  // wait short and the count would fall below 182 + 1092 = 1274.
  unsigned without_first = headless_ticks_run();
  EXPECT_GE(without_first, 182u + 1092u);
  EXPECT_LE(without_first, 182u + 1092u + 6u);
}

TEST_F(ProgramTest, NoMemoryToSaveTheScreenEndsAtOnceWith255) {
  // One snapshot serves both passes, because fill_dos_screen paints the same picture each time.
  std::string before = test::screen_bytes();
  ScopedEnv cv("CV", "/nowhere");
  for (unsigned n : {1u, 2u}) {  // the window record, then the saved cells
    headless_reset();
    fill_dos_screen();
    fail_allocation_number(n);
    EXPECT_EQ(run({"EXPORT"}), exit_no_screen) << n;
    fail_allocation_number(0);
    EXPECT_EQ(test::screen_bytes(), before);
    // The refusal shows up among the error lines alone.
    EXPECT_EQ(headless_transcript(), "");
    EXPECT_EQ(headless_error_lines(), "cvx: cannot save the screen: out of memory\n");
  }
}

}  // namespace
}  // namespace cvx
