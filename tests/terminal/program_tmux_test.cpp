// The built program in a real terminal: tmux at 80 x 25 (or smaller), the screen read back with
// capture-pane and the keys pressed with send-keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/dev_links.h"
#include "support/latin1_locale.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "tmux_session.h"

namespace cvx {
namespace {

using test::screen_row;
using test::tmux_keys;
using test::tmux_wait_for;

const char base_with_hostile_name[] = R"(
board 1 "Esc\e[2J\e]0;owned\x07Name"
board 2 "Second Board"

message 1 1
  from "Pat Sample"
  to "All"
  subject "Hello"
  line "Hi there."
end

message 2 2
  from "Lee Placeholder"
  to "Pat Sample"
  subject "Re: Hello"
  line "Bye."
end
)";

// What the shell shows before the run, and what it says after it: the exit status
// and whether the terminal's modes are as they were.
std::string around(const std::string& command) {
  return "printf 'SHELL-BEFORE\\n'\nbefore=$(stty -g)\n" + command +
         "\nstatus=$?\nif [ \"$(stty -g)\" = \"$before\" ]; then modes=SAME; else modes=CHANGED; fi\n"
         "echo \"EXIT:$status MODES:$modes\"\n";
}

std::string repeated(const std::string& glyph, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += glyph;
  return out;
}

// The first n characters of a UTF-8 text.
std::string first_glyphs(const std::string& text, int n) {
  std::size_t at = 0;
  for (int i = 0; i < n && at < text.size(); ++i) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

// A screen as rows of glyphs.
std::vector<std::vector<std::string>> glyph_rows(const std::string& screen) {
  std::vector<std::vector<std::string>> rows(1);
  for (std::size_t at = 0; at < screen.size();) {
    if (screen[at] == '\n') {
      rows.emplace_back();
      ++at;
      continue;
    }
    std::size_t next = at + 1;
    while (next < screen.size() && (static_cast<unsigned char>(screen[next]) & 0xC0) == 0x80) ++next;
    rows.back().push_back(screen.substr(at, next - at));
    at = next;
  }
  return rows;
}

// The first frame of the program's boxes on the screen (corners ╒ ╕ ╘ ╛, sides │),
// found whole: its rows (1-based) and its right column, or bottom 0.
struct Frame {
  int top = 0, bottom = 0, right = 0;
};
Frame whole_frame(const std::string& screen) {
  auto rows = glyph_rows(screen);
  auto at = [&rows](std::size_t r, std::size_t c) { return r < rows.size() && c < rows[r].size() ? rows[r][c] : ""; };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t left = 0; left < rows[r].size(); ++left) {
      if (at(r, left) != "╒") continue;
      std::size_t right = left + 1;
      while (right < rows[r].size() && at(r, right) != "╕") ++right;
      std::size_t bottom = r + 1;
      while (bottom < rows.size() && at(bottom, left) == "│" && at(bottom, right) == "│") ++bottom;
      if (at(bottom, left) != "╘" || at(bottom, right) != "╛") return {};
      return {static_cast<int>(r) + 1, static_cast<int>(bottom) + 1, static_cast<int>(right) + 1};
    }
  }
  return {};
}

// The state letter of a process (R, S, T, Z...), or '-' once it is gone.
char process_state(pid_t pid) {
  std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
  std::size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '-' : stat[end + 2];
}

class ProgramInTmux : public testing::Test {
 protected:
  void TearDown() override { test::tmux_stop(&session); }

  void SetUp() override {
    // CI installs tmux; elsewhere a machine without it only skips these.
    if (std::system("command -v tmux >/dev/null 2>&1") != 0 && std::getenv("CI") == nullptr) {
      GTEST_SKIP() << "tmux is not installed";
    }
  }

  void start(const std::string& script) { ASSERT_TRUE(test::tmux_start(&session, dir.path, script)); }

  // Each notice as soon as it is shown, ended with Space.
  void pass_the_notices(std::string* screen) {
    ASSERT_TRUE(tmux_wait_for(session, "Public Beta Release", screen)) << *screen;
    tmux_keys(session, {"Space"});
    ASSERT_TRUE(tmux_wait_for(session, "*NOTICE*", screen)) << *screen;
    tmux_keys(session, {"Space"});
  }

  // Past both notices to the general help, which stays a minute: time enough for
  // whatever a test does to it, however loaded the machine.
  void reach_the_help(std::string* screen) {
    ASSERT_NO_FATAL_FAILURE(pass_the_notices(screen));
    ASSERT_TRUE(tmux_wait_for(session, "CVX - Corvane Message Tools - Help Information", screen)) << *screen;
  }

  std::string cvx(const std::string& arguments) { return "'" + test::cvx_binary + "' " + arguments; }

  // The script that runs cvx with these arguments in the scratch directory, CV set
  // to `cv`, between the shell's lines (around).
  std::string in_dir_with_cv(const std::string& cv, const std::string& arguments) {
    return "cd '" + dir.path + "'\nexport CV='" + cv + "'\n" + around(cvx(arguments));
  }

  // A per-board export of the base with the hostile board name to the output name
  // given, past the notices; its second board's file, OUT/`fifo`, is a FIFO nobody
  // reads, so the run waits there with the first board's progress on the screen.
  void export_held_by_second_board(const std::string& output, const std::string& fifo, std::string* screen) {
    ASSERT_EQ(test::make_base(dir.path, base_with_hostile_name), 0);
    test::make_dir(dir.path + "/OUT");
    ASSERT_EQ(mkfifo((dir.path + "/OUT/" + fifo).c_str(), 0600), 0);
    start(in_dir_with_cv(dir.path + "/bbs", "EXPORT -MULTIPLE -B '1;2' -OUT '" + output + "'"));
    ASSERT_NO_FATAL_FAILURE(pass_the_notices(screen));
  }

  // The shell's screen came back: its first line as it was, then what cvx said once
  // the screen was back (`told`, a line that begins so, or nothing), and the line
  // after the run right below, where the cursor was. An empty status: any.
  void expect_shell_screen_back(const std::string& status, const std::string& told = "") {
    std::string screen;
    ASSERT_TRUE(tmux_wait_for(session, "EXIT:", &screen)) << screen;
    EXPECT_EQ(screen_row(screen, 1).substr(0, 12), "SHELL-BEFORE") << screen;
    int row = 2;
    if (!told.empty()) {
      EXPECT_EQ(screen_row(screen, row++).rfind(told, 0), 0u) << screen;
    }
    std::string after = screen_row(screen, row);
    EXPECT_EQ(after.substr(0, 5), "EXIT:") << screen;
    if (!status.empty()) {
      EXPECT_EQ(after.substr(0, 6 + status.size()), "EXIT:" + status + " ") << screen;
    }
    EXPECT_NE(after.find(" MODES:SAME"), std::string::npos) << screen;
  }

  // An operator's interactive shell, with job control, in the scratch directory: its
  // notices of jobs come at once, and the terminal's modes are kept in modes-before.
  void start_shell(std::string* screen) {
    start("exec env -i PATH=/usr/bin:/bin TERM=screen-256color LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i\n");
    ASSERT_TRUE(tmux_wait_for(session, "$ ", screen)) << *screen;
    type("set -b; cd '" + dir.path + "'; stty -g > modes-before; " + clear);
  }

  // A line typed at the shell.
  void type(const std::string& line) {
    tmux_keys(session, {line}, true);
    tmux_keys(session, {"Enter"});
  }

  // The current job's process, as the shell gives it.
  pid_t job_pid() {
    std::remove((dir.path + "/job-pid").c_str());
    type(clear + "; jobs -p %% > job-pid.new && mv job-pid.new job-pid");
    for (int tries = 0; tries < 250 && !test::file_exists(dir.path + "/job-pid"); ++tries) usleep(20000);
    return static_cast<pid_t>(std::atol(test::read_file(dir.path + "/job-pid").c_str()));
  }

  // Sends the signal to the job, sees its process end, and asks the shell how it
  // ended (the shell's own notice may come late).
  void expect_ended_by(pid_t pid, const std::string& kill, const char* told) {
    SCOPED_TRACE(kill);
    ASSERT_GT(pid, 0);
    type(clear + "; " + kill);
    char state = 'T';
    for (int tries = 0; tries < 250 && state != '-' && state != 'Z'; ++tries) {
      usleep(20000);
      state = process_state(pid);
    }
    EXPECT_TRUE(state == '-' || state == 'Z') << "still running or stopped: " << state;
    // Under load bash can miss the end of a child that was continued and ended at
    // once: the child stays a zombie and the shell says Stopped until it next waits
    // for a child. So each ask runs a program first, whose wait collects every child
    // that has ended; asked again, for five seconds in all.
    std::string seen;
    bool shown = false;
    for (int asks = 0; asks < 10 && !shown; ++asks) {
      type("/bin/true; jobs");
      shown = tmux_wait_for(session, told, &seen, 500);
    }
    EXPECT_TRUE(shown) << seen;
  }

  const std::string clear = "printf '\\033[H\\033[2J'";
  const std::string cvx_run = "'" + test::cvx_binary + "'";

  test::TempDir dir;
  test::TmuxSession session;
};

TEST_F(ProgramInTmux, TitleScreenNoticesAndHelpThenTheShellsScreenAgain) {
  start(around(cvx("")));
  std::string screen;
  ASSERT_TRUE(tmux_wait_for(session, "Public Beta Release", &screen)) << screen;
  // The title screen around the first notice: the bar with the product line on row 25.
  EXPECT_EQ(screen_row(screen, 25).substr(0, 28), "  Corvane Message Tools 0.61");
  EXPECT_EQ(screen_row(screen, 2), repeated("═", 80));
  std::string coloured = test::tmux_screen(session, true);
  EXPECT_NE(coloured.find("\x1b[34m╒"), std::string::npos) << "the frame in blue";
  tmux_keys(session, {"Space"});
  ASSERT_TRUE(tmux_wait_for(session, "*NOTICE*    *NOTICE*", &screen)) << screen;
  EXPECT_EQ(screen.find("Public Beta Release"), std::string::npos);
  tmux_keys(session, {"Enter"});
  ASSERT_TRUE(tmux_wait_for(session, "CVX - Corvane Message Tools - Help Information", &screen)) << screen;
  EXPECT_NE(screen.find("EXPORT - Export selected messages to text file(s)"), std::string::npos);
  tmux_keys(session, {"Escape"});
  expect_shell_screen_back("0");
}

TEST_F(ProgramInTmux, WithoutColourBrightTextIsBoldAndNothingIsUnderlined) {
  start("export NO_COLOR=1\n" + around(cvx("")));
  std::string screen;
  ASSERT_TRUE(tmux_wait_for(session, "Public Beta Release", &screen)) << screen;
  std::string shown = test::tmux_screen(session, true);
  EXPECT_NE(shown.find("│\x1b[1m               Public Beta Release"), std::string::npos) << shown;
  EXPECT_NE(shown.find("╒"), std::string::npos) << shown;
  for (const char* sgr : {"\x1b[4m", "\x1b[34m", "\x1b[44m", ";4m", "[4;"}) {
    EXPECT_EQ(shown.find(sgr), std::string::npos) << testing::PrintToString(std::string(sgr)) << shown;
  }
  tmux_keys(session, {"C-c"});
  expect_shell_screen_back("130");
}

// 1204 as "1,204".
std::string grouped(std::size_t n) {
  std::string digits = std::to_string(n), text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// The success box goes with the screen; a line of what was written stays on the
// shell's (unless --quiet, and --verbose asks for it all the same).
TEST_F(ProgramInTmux, AnExportEndsWithItsSuccessBoxAndALineOfWhatItWrote) {
  ASSERT_EQ(test::make_base(dir.path, base_with_hostile_name), 0);
  test::make_dir(dir.path + "/out");
  const struct {
    const char* arguments;
    std::vector<const char*> files;
    const char* told;  // before the number of bytes; nullptr: nothing
  } runs[] = {
      {"EXPORT -B '*' -OUT all.txt", {"all.txt"}, "cvx: wrote 2 messages from 2 boards to all.txt ("},
      {"EXPORT -B 2 -OUT 'out\\two.txt' --format=jsonl",
       {"out/two.txt"},
       "cvx: wrote 1 message from 1 board to out/two.txt ("},
      {"EXPORT -MULTIPLE -B '1;2' -OUT 'out\\b.txt'",
       {"out/b001.txt", "out/b002.txt"},
       "cvx: wrote 2 messages from 2 boards to 2 files ("},
      {"--quiet EXPORT -B '*' -OUT all.txt", {"all.txt"}, nullptr},
      {"--quiet EXPORT --verbose -B '*' -OUT all.txt", {"all.txt"}, "cvx: wrote 2 messages from 2 boards to all.txt ("},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.arguments);
    test::tmux_stop(&session);
    start(in_dir_with_cv(dir.path + "/bbs", run.arguments));
    std::string screen;
    ASSERT_NO_FATAL_FAILURE(pass_the_notices(&screen));
    ASSERT_TRUE(tmux_wait_for(session, "Message Export Successful.  Exiting...", &screen)) << screen;
    EXPECT_EQ(screen.find("cvx: "), std::string::npos) << "not before the screen is back";
    std::size_t bytes = 0;
    ASSERT_TRUE(tmux_wait_for(session, "EXIT:", &screen)) << screen;
    for (const char* file : run.files) {
      ASSERT_TRUE(test::file_exists(dir.path + "/" + file)) << file;
      bytes += test::read_file(dir.path + "/" + file).size();
    }
    expect_shell_screen_back("0", run.told ? std::string(run.told) + grouped(bytes) + " bytes)" : "");
  }
}

// Stopped with Esc while a reader held the run up: the line says what was written
// before it, which is all that the reader got.
TEST_F(ProgramInTmux, AfterEscTheLineSaysWhatWasWrittenBeforeIt) {
  std::string cv = dir.path + "/big";
  ASSERT_EQ(
      test::run_binary(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "2000", "--boards", "2", cv}).status, 0);
  std::string fifo = dir.path + "/OUT.FIFO";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader lets the run write some messages, then reads nothing until Esc has
  // been pressed, then everything.
  std::atomic<bool> filled{false}, go{false};
  std::string got;
  std::thread reader([&] {
    int fd = open(fifo.c_str(), O_RDONLY);
    if (fd < 0) return;
    int waiting = 0;
    while (!go && (ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 16384)) usleep(10000);
    filled = true;
    while (!go) usleep(10000);
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    close(fd);
  });
  start(in_dir_with_cv(cv, "--no-notices EXPORT -B '*' -OUT OUT.FIFO --format=jsonl"));
  for (int tries = 0; tries < 1500 && !filled; ++tries) usleep(10000);
  bool was_filled = filled;
  tmux_keys(session, {"Escape"});
  if (!was_filled) {
    // A reader still waiting for the writer is let go.
    int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  go = true;
  reader.join();
  ASSERT_TRUE(was_filled) << test::tmux_screen(session);
  std::string screen;
  ASSERT_TRUE(tmux_wait_for(session, "EXIT:", &screen)) << screen;
  std::size_t lines = 0;
  for (char c : got) lines += c == '\n';
  EXPECT_GT(lines, 0u);
  EXPECT_LT(lines, 2000u) << "the run was not stopped";
  EXPECT_EQ(got.back(), '\n');
  std::string told = "cvx: wrote " + grouped(lines) + (lines == 1 ? " message" : " messages") + " from ";
  EXPECT_EQ(screen_row(screen, 2).rfind(told, 0), 0u) << screen;
  std::string to = " to OUT.FIFO (" + grouped(got.size()) + " bytes)";
  EXPECT_NE(screen_row(screen, 2).find(to), std::string::npos) << to << "\n" << screen;
  EXPECT_EQ(screen_row(screen, 3), "EXIT:0 MODES:SAME") << screen;
}

// The export on the very terminal the screen would be drawn on stays where the
// operator reads it: the run draws no screen, as in a script, and says nothing more.
TEST_F(ProgramInTmux, AnExportToTheScreensOwnTerminalIsWrittenOnTheShellsScreen) {
  CVX_NEED_DEV_LINKS();
  ASSERT_EQ(test::make_base(dir.path, base_with_hostile_name), 0);
  for (const char* name : {"/dev/stdout", "/dev/./stdout", "/dev/tty", "\"$(tty)\"", "/proc/self/fd/0"}) {
    SCOPED_TRACE(name);
    test::tmux_stop(&session);
    start(in_dir_with_cv(dir.path + "/bbs", std::string("EXPORT -B 2 -OUT ") + name));
    std::string screen;
    ASSERT_TRUE(tmux_wait_for(session, "EXIT:", &screen)) << screen;
    EXPECT_EQ(screen_row(screen, 1).substr(0, 12), "SHELL-BEFORE") << screen;
    EXPECT_NE(screen.find("Message : #2 - Second Board (1 of 1)"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Subject : Re: Hello"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nBye.\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\nEXIT:0 MODES:SAME"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("cvx:"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Export Successful"), std::string::npos) << screen;
  }
}

// The box goes with the screen; its line on standard error stays on the shell's.
TEST_F(ProgramInTmux, AMissingInstallationShowsTheFileErrorBoxAndLeavesItsLine) {
  start(in_dir_with_cv("nw", "EXPORT -B 1"));
  std::string screen;
  ASSERT_NO_FATAL_FAILURE(pass_the_notices(&screen));
  ASSERT_TRUE(tmux_wait_for(session, "FILE ERROR", &screen)) << screen;
  EXPECT_EQ(screen.find("cvx: "), std::string::npos) << "not before the screen is back";
  tmux_keys(session, {"Space"});
  ASSERT_TRUE(tmux_wait_for(session, "EXIT:", &screen)) << screen;
  EXPECT_EQ(screen_row(screen, 1).substr(0, 12), "SHELL-BEFORE") << screen;
  EXPECT_EQ(screen_row(screen, 2), "cvx: cannot open nw\\CONFIG.CV (nw/CONFIG.CV): No such file or directory")
      << screen;
  EXPECT_EQ(screen_row(screen, 3), "EXIT:1 MODES:SAME") << screen;
}

// From 80 x 20 every screen is whole: the title screen's bar on the last row, and each
// box and the progress window with the row of its shadow below it and the two
// columns beside it.
TEST_F(ProgramInTmux, FromEightyByTwentyEveryScreenIsWhole) {
  ASSERT_EQ(test::make_base(dir.path, base_with_hostile_name), 0);
  test::make_dir(dir.path + "/OUT");
  ASSERT_EQ(mkfifo((dir.path + "/OUT/MESSAG002.TXT").c_str(), 0600), 0);
  const std::string cv = dir.path + "/bbs";
  const struct {
    const char* name;
    std::string arguments;
    const char* shown;
    const char* key;  // what ends it, after the screen was looked at
    int height;
  } screens[] = {
      {"notice 1", "", "Public Beta Release", "Space", 17},
      {"notice 2", "", "*NOTICE*", "Space", 17},
      {"general help", "", "Help Information", "Space", 19},
      {"progress window", "EXPORT -MULTIPLE -B '1;2' -OUT 'out\\messages.txt'", "Exporting Messages", "C-c", 10},
      {"success box", "EXPORT -B '*' -OUT all.txt", "Message Export Successful.", "Space", 5},
  };
  for (int rows : {24, 20}) {
    std::string arguments = "-";
    for (const auto& s : screens) {
      SCOPED_TRACE(std::string(s.name) + " on 80 x " + std::to_string(rows));
      if (s.arguments != arguments) {
        arguments = s.arguments;
        test::tmux_stop(&session);
        ASSERT_TRUE(test::tmux_start(&session, dir.path, in_dir_with_cv(cv, arguments), 80, rows));
        // Past the notices when they are not what is looked at.
        if (!arguments.empty()) {
          std::string screen;
          ASSERT_NO_FATAL_FAILURE(pass_the_notices(&screen));
        }
      }
      std::string screen;
      ASSERT_TRUE(tmux_wait_for(session, s.shown, &screen)) << screen;
      // Its text can be on the screen before the rest of the box (slower under the
      // sanitizers): looked at again until the frame stands whole, for a few seconds.
      Frame frame = whole_frame(screen);
      for (int tries = 0; tries < 150 && frame.bottom - frame.top + 1 != s.height; ++tries) {
        usleep(20000);
        screen = test::tmux_screen(session);
        frame = whole_frame(screen);
      }
      EXPECT_EQ(screen_row(screen, rows).substr(0, 28), "  Corvane Message Tools 0.61") << screen;
      EXPECT_EQ(frame.bottom - frame.top + 1, s.height) << screen;
      EXPECT_LE(frame.bottom + 1, rows) << screen;
      EXPECT_LE(frame.right + 2, 80) << screen;
      tmux_keys(session, {s.key});
    }
    expect_shell_screen_back("0", "cvx: wrote 2 messages from 2 boards to all.txt");
  }
}

// Below 80 x 20 the boxes do not fit: the run goes the headless way and says why.
TEST_F(ProgramInTmux, ATerminalSmallerThanTheFullScreenRunsWithoutIt) {
  test::tmux_stop(&session);
  ASSERT_TRUE(test::tmux_start(&session, dir.path, in_dir_with_cv("nw", "EXPORT -B 1"), 80, 19));
  std::string screen;
  ASSERT_TRUE(tmux_wait_for(session, "EXIT:", &screen)) << screen;
  EXPECT_EQ(screen_row(screen, 2), "cvx: the terminal is 80x19; the full screen needs 80x20") << screen;
  EXPECT_EQ(screen_row(screen, 3), "FILE ERROR") << screen;
  EXPECT_NE(screen.find("nw\\CONFIG.CV\ncvx: cannot open nw\\CONFIG.CV"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\nEXIT:1 MODES:SAME"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Public Beta Release"), std::string::npos) << screen;
}

// A path too long for a box on 80 columns: the box cannot be drawn; its line on
// standard error names the path once the shell's screen is back.
TEST_F(ProgramInTmux, ABoxTooWideForTheScreenIsToldAfterTheRun) {
  std::string deep = dir.path + "/" + std::string(90, 'd');
  start(in_dir_with_cv(deep, "EXPORT -B 1"));
  std::string screen;
  ASSERT_NO_FATAL_FAILURE(pass_the_notices(&screen));
  ASSERT_TRUE(tmux_wait_for(session, "EXIT:1 ", &screen, 30000)) << screen;
  EXPECT_EQ(screen_row(screen, 1).substr(0, 12), "SHELL-BEFORE") << screen;
  EXPECT_EQ(screen_row(screen, 2).substr(0, 17), "cvx: cannot open ") << screen;
  EXPECT_NE(screen.find("No such file or directory\nEXIT:1 MODES:SAME"), std::string::npos) << screen;
}

TEST_F(ProgramInTmux, CtrlCDuringANoticeEndsTheRunWithTheTerminalSane) {
  start(around(cvx("")));
  std::string screen;
  ASSERT_TRUE(tmux_wait_for(session, "Public Beta Release", &screen)) << screen;
  tmux_keys(session, {"C-c"});
  expect_shell_screen_back("130");
}

// The first board's name is on the screen while the export waits; Ctrl-C ends it there.
TEST_F(ProgramInTmux, ABoardNameWithControlBytesShowsTheirGlyphs) {
  std::string screen;
  ASSERT_NO_FATAL_FAILURE(export_held_by_second_board("out\\messages.txt", "MESSAG002.TXT", &screen));
  EXPECT_TRUE(tmux_wait_for(session, "Esc←[2J←]0;owned•Name", &screen)) << screen;
  EXPECT_EQ(screen.find("owned\x07"), std::string::npos);
  tmux_keys(session, {"C-c"});
  expect_shell_screen_back("130");
}

// An output name typed in UTF-8 is shown as the DOS name it is, in its glyphs.
TEST_F(ProgramInTmux, AnOutputNameWithAccentsIsShownInItsGlyphs) {
  std::string screen;
  ASSERT_NO_FATAL_FAILURE(export_held_by_second_board("out\\été.txt", "été002.txt", &screen));
  EXPECT_TRUE(tmux_wait_for(session, "Output File:  OUT\\éTé001.TXT", &screen)) << screen;
  tmux_keys(session, {"C-c"});
  expect_shell_screen_back("130");
  EXPECT_TRUE(test::file_exists(dir.path + "/OUT/été001.txt"));
}

// An ISO 8859-1 terminal has no frame characters: the frames come from its
// line-drawing set (tmux keeps them as the set's letters, marked by SO).
TEST_F(ProgramInTmux, ATerminalInISO88591DrawsFramesWithItsLineDrawingSet) {
  CVX_NEED_LATIN1_LOCALE();
  const std::string& locpath = test::latin1_locale_path();
  start(around("LOCPATH='" + locpath + "' LC_ALL=" + test::latin1_locale + " " + cvx("")));
  std::string screen;
  ASSERT_TRUE(tmux_wait_for(session, "Public Beta Release", &screen)) << screen;
  EXPECT_EQ(screen_row(screen, 2), repeated("q", 80)) << screen;
  EXPECT_EQ(screen.find("â"), std::string::npos) << screen;
  std::string shown = test::tmux_screen(session, true);
  EXPECT_NE(shown.find('\x0e'), std::string::npos) << shown;
  tmux_keys(session, {"C-c"});
  expect_shell_screen_back("130");
}

TEST_F(ProgramInTmux, AResizedTerminalGetsTheWholeScreenAgain) {
  start(around(cvx("")));
  std::string before;
  ASSERT_NO_FATAL_FAILURE(reach_the_help(&before));
  // Cut: the first 60 columns of the first 20 rows.
  std::string cut;
  for (int row = 1; row <= 20; ++row) cut += first_glyphs(screen_row(before, row), 60) + "\n";
  test::tmux_resize(session, 60, 20);
  EXPECT_TRUE(tmux_wait_for(session, cut, nullptr, 5000)) << test::tmux_screen(session);
  // Larger: everything, with blank margins.
  std::string framed;
  for (int row = 1; row <= 25; ++row) framed += screen_row(before, row) + std::string(20, ' ') + "\n";
  for (int row = 26; row <= 30; ++row) framed += std::string(100, ' ') + "\n";
  test::tmux_resize(session, 100, 30);
  EXPECT_TRUE(tmux_wait_for(session, framed, nullptr, 5000)) << test::tmux_screen(session);
  tmux_keys(session, {"C-c"});
}

TEST_F(ProgramInTmux, ASuspendedRunGivesTheShellItsTerminalAndComesBack) {
  start("printf 'SHELL-BEFORE\\n'\nbefore=$(stty -g)\n" + cvx("") +
        "\nstatus=$?\nif [ \"$(stty -g)\" = \"$before\" ]; then modes=SAME; else modes=CHANGED; fi\n"
        "echo \"STOPPED:$status MODES:$modes\"\nread -r go\nfg\necho \"EXIT:$? \"\n");
  std::string screen;
  ASSERT_NO_FATAL_FAILURE(reach_the_help(&screen));
  std::string help = screen;
  tmux_keys(session, {"C-z"});
  ASSERT_TRUE(tmux_wait_for(session, "STOPPED:", &screen)) << screen;
  EXPECT_NE(screen.find("STOPPED:148 MODES:SAME"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Help Information"), std::string::npos) << screen;
  // fg: the same screen again, all of it.
  tmux_keys(session, {"Enter"});
  EXPECT_TRUE(tmux_wait_for(session, help, &screen)) << screen;
  tmux_keys(session, {"Space"});
  ASSERT_TRUE(tmux_wait_for(session, "EXIT:0", &screen)) << screen;
}

// --no-notices: from the title screen straight to the progress window, every screen
// on the way without a notice; a warning's line waits for the shell's screen.
TEST_F(ProgramInTmux, NoNoticesGoesStraightToTheProgressWindow) {
  ASSERT_EQ(test::make_base(dir.path, base_with_hostile_name), 0);
  test::make_dir(dir.path + "/OUT");
  // Board 2's file is a FIFO nobody reads: the progress window stays while it is waited on.
  ASSERT_EQ(mkfifo((dir.path + "/OUT/MESSAG002.TXT").c_str(), 0600), 0);
  start(in_dir_with_cv(dir.path + "/bbs", "--no-notices EXPORT -MULTIPLE -B '1;2;999' -OUT 'OUT\\messages.txt'"));
  std::string screen;
  for (int polls = 0; polls < 1500 && screen.find("Exporting Messages") == std::string::npos; ++polls) {
    screen = test::tmux_screen(session);
    EXPECT_EQ(screen.find("Public Beta Release"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("*NOTICE*"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("cvx: warning"), std::string::npos) << "not before the screen is back";
  }
  ASSERT_NE(screen.find("Exporting Messages"), std::string::npos) << screen;
  ASSERT_TRUE(tmux_wait_for(session, "Unable To Create Output File", &screen)) << screen;
  tmux_keys(session, {"Space"});
  ASSERT_TRUE(tmux_wait_for(session, "EXIT:", &screen)) << screen;
  EXPECT_EQ(screen_row(screen, 2), "cvx: warning: -B 999: there is no board 999 (boards are 1 to 200): ignored")
      << screen;
  EXPECT_EQ(screen_row(screen, 3).rfind("cvx: cannot create board 2's output file", 0), 0u) << screen;
}

// Every key ends a box: each of these ends the general help, which would stay a
// minute, and the run with it, keys with Shift, Ctrl or Alt and characters that code
// page 437 lacks among them. The terminal type is tmux's own, whose description has
// the keys with modifiers.
TEST_F(ProgramInTmux, EveryKeyEndsABox) {
  const struct {
    const char* key;
    bool literal;  // text rather than a key name
  } keys[] = {
      {"S-Up", false},   {"C-Left", false}, {"M-Up", false},    {"S-Right", false}, {"C-Home", false}, {"S-End", false},
      {"C-PgDn", false}, {"M-F1", false},   {"C-Space", false}, {"€", true},        {"中", true},
  };
  start("export TERM=tmux-256color\nruns=0\nwhile true; do\n" + cvx("--no-notices") +
        "\necho \"RUN-$((runs += 1)):$?\"\nread -r go\ndone\n");
  int run = 0;
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    std::string screen;
    ASSERT_TRUE(tmux_wait_for(session, "Help Information", &screen)) << screen;
    tmux_keys(session, {k.key}, k.literal);
    EXPECT_TRUE(tmux_wait_for(session, "RUN-" + std::to_string(++run) + ":0", &screen)) << screen;
    tmux_keys(session, {"Enter"});
  }
}

// An operator's interactive shell and its job control: a run stopped with Ctrl-Z, one
// stopped and then continued in the background, and one started in the background
// each end by the signal they are sent, and in the background nothing of the
// terminal is touched.
TEST_F(ProgramInTmux, AStoppedOrBackgroundRunEndsBySignalWithoutTouchingTheTerminal) {
  std::string screen;
  ASSERT_NO_FATAL_FAILURE(start_shell(&screen));

  type(cvx_run);
  ASSERT_TRUE(tmux_wait_for(session, "Public Beta Release", &screen)) << screen;
  tmux_keys(session, {"C-z"});
  ASSERT_TRUE(tmux_wait_for(session, "Stopped", &screen)) << screen;
  expect_ended_by(job_pid(), "kill %%", "Terminated");

  type(clear + "; " + cvx_run);
  ASSERT_TRUE(tmux_wait_for(session, "Public Beta Release", &screen)) << screen;
  tmux_keys(session, {"C-z"});
  ASSERT_TRUE(tmux_wait_for(session, "Stopped", &screen)) << screen;
  pid_t continued = job_pid();
  // The marker is typed quoted, so that the line typed does not hold it.
  type(clear + "; bg; sleep 1; echo IN-THE-'BACKGROUND'");
  ASSERT_TRUE(tmux_wait_for(session, "IN-THE-BACKGROUND", &screen)) << screen;
  EXPECT_EQ(screen.find("╒"), std::string::npos) << "drawn from the background\n" << screen;
  EXPECT_NE(process_state(continued), 'T') << "stopped again in the background";
  expect_ended_by(continued, "kill -HUP %%", "Hangup");

  // Started in the background, it stops as soon as it would change the terminal's
  // modes; killed once the shell has told so.
  type(clear + "; " + cvx_run + " &");
  ASSERT_TRUE(tmux_wait_for(session, "Stopped", &screen)) << screen;
  expect_ended_by(job_pid(), "kill %%", "Terminated");

  type(clear + "; stty -g | cmp -s - modes-before && echo MODES-'SAME'");
  EXPECT_TRUE(tmux_wait_for(session, "MODES-SAME", &screen, 5000)) << screen;
}

// A run continued in the background goes on waiting in its box; the keys typed
// meanwhile are the foreground job's, and must not wake it: were it to watch the
// terminal's input from there, a line typed at the terminal and not yet read would
// end every sleep at once and the run would take a whole core. So, with such a line
// waiting (the foreground job does not read it), the process is seen asleep in most
// of a hundred looks at it, where a spinning one is running or runnable in each.
TEST_F(ProgramInTmux, ARunInTheBackgroundSleepsWhileTypedInputWaits) {
  std::string screen;
  ASSERT_NO_FATAL_FAILURE(start_shell(&screen));
  type(cvx_run + " --no-notices");
  ASSERT_TRUE(tmux_wait_for(session, "Help Information", &screen)) << screen;
  tmux_keys(session, {"C-z"});
  ASSERT_TRUE(tmux_wait_for(session, "Stopped", &screen)) << screen;
  pid_t continued = job_pid();
  ASSERT_GT(continued, 0);
  // The foreground waits, reading nothing, until the looks are done; the marker is
  // typed quoted, so that the line typed does not hold it.
  type(clear + "; bg; echo IN-THE-'BACKGROUND'; until [ -e looked ]; do sleep 0.1; done");
  ASSERT_TRUE(tmux_wait_for(session, "IN-THE-BACKGROUND", &screen)) << screen;
  // A whole line: the terminal's input is ready to be read only then, in the
  // shell's line mode.
  type(": typed ahead");
  int asleep = 0, looks = 0;
  std::string states;
  for (; looks < 100; ++looks) {
    usleep(20000);
    char state = process_state(continued);
    ASSERT_NE(state, '-') << "the run ended";
    if (state == 'S') ++asleep;
    states += state;
  }
  EXPECT_GT(asleep, looks / 2) << "asleep in " << asleep << " looks of " << looks << ": " << states;
  test::write_file(dir.path + "/looked", "");
  expect_ended_by(continued, "kill %%", "Terminated");
}

// The listing and the dry run write on the shell's own screen: no title screen, no
// notice, no box in between.
TEST_F(ProgramInTmux, TheListingAndTheDryRunDrawNoScreen) {
  ASSERT_EQ(test::make_base(dir.path, base_with_hostile_name), 0);
  const std::string cv = dir.path + "/bbs";
  struct {
    std::string arguments;
    std::string first_line;
  } runs[] = {
      {"--list", "Board  Name"},
      {"EXPORT --dry-run -B 2 -OUT two.txt", "two.txt: 1 message from board 2"},
  };
  for (const auto& run : runs) {
    test::tmux_stop(&session);
    start(in_dir_with_cv(cv, run.arguments));
    std::string screen;
    ASSERT_TRUE(tmux_wait_for(session, "EXIT:", &screen)) << screen;
    EXPECT_EQ(screen_row(screen, 1).substr(0, 12), "SHELL-BEFORE") << screen;
    EXPECT_EQ(screen_row(screen, 2).rfind(run.first_line, 0), 0u) << screen;
    EXPECT_NE(screen.find("EXIT:0 MODES:SAME"), std::string::npos) << screen;
  }
  EXPECT_FALSE(test::file_exists(dir.path + "/two.txt"));
}

}  // namespace
}  // namespace cvx
