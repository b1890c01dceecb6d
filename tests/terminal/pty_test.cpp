// The terminal host on a real pseudo-terminal: the bytes it writes, the keys it
// reads, and the state it leaves the terminal in however the run ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "files/out_file.h"
#include "host_child.h"
#include "platform/cp437.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "pty_child.h"
#include "support/latin1_locale.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "terminal/terminal_host.h"

namespace cvx {
namespace {

using test::is_sane;
using test::PtyChild;
using test::PtyOptions;
using test::put;
using test::sleep_ms;
using test::start_host_or_exit;
using test::terminal_modes;
using test::wait_like_a_box;

std::string glyphs(const std::string& cp437) { return cp437_to_utf8(cp437.c_str()); }

// Inside the child: each BIOS entry read, as four hex digits, up to Enter's.
void report_keys_until_enter() {
  for (;;) {
    uint16_t entry = keyboard_read();
    char text[8];
    std::snprintf(text, sizeof text, "%04X", entry);
    test::child_report(text);
    if (entry == 0x1C0D) break;
  }
}

// Bytes of the output that are neither printable, UTF-8, nor the few control bytes
// a terminal's own sequences are made of.
std::string stray_control_bytes(const std::string& out) {
  std::string stray;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b >= 0x20 && b < 0x7F) continue;
    if (std::strchr("\x1b\r\n\b\t\x0e\x0f", b) && b != 0) continue;
    if (b >= 0xC2 && b <= 0xEF) {
      // A whole UTF-8 sequence: skip its continuation bytes.
      std::size_t length = b >= 0xE0 ? 3 : 2;
      bool whole = i + length <= out.size();
      for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(out[i + k]) & 0xC0) == 0x80;
      if (whole) {
        i += length - 1;
        continue;
      }
    }
    stray += static_cast<char>(b);
  }
  return stray;
}

using TerminalPty = test::PtyTest;

const char hostile_text[] =
    "name\x1b]0;owned\x07\x1b[2J\x9b"
    "31m\x90\x7f!";

TEST_F(TerminalPty, EveryByteOnTheScreenReachesTheTerminalAsItsGlyph) {
  const PtyOptions terminals[] = {
      {"xterm-256color", 80, 25, false}, {"screen-256color", 80, 25, false}, {"xterm", 80, 25, false},
      {"xterm-256color", 80, 25, true},  {"vt100", 80, 25, false},
  };
  for (const PtyOptions& terminal : terminals) {
    SCOPED_TRACE(std::string(terminal.term) + (terminal.no_color ? " without colour" : ""));
    PtyChild run;
    ASSERT_TRUE(test::pty_start(&run, terminal, [] {
      start_host_or_exit();
      for (int b = 0; b < 256; ++b) put(b % 32, b / 32, std::string(1, static_cast<char>(b)), static_cast<uint8_t>(b));
      put(0, 10, hostile_text, 0x1F);
      keyboard_check(nullptr);
      terminal_host_stop();
      return 0;
    }));
    ASSERT_TRUE(test::pty_finish(&run));
    test::pty_close(&run);
    ASSERT_TRUE(WIFEXITED(run.status));
    ASSERT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(stray_control_bytes(run.out), "");
    EXPECT_EQ(run.out.find("\x1b]0;owned"), std::string::npos);
    EXPECT_EQ(run.out.find('\x07'), std::string::npos);
    EXPECT_NE(run.out.find(glyphs(hostile_text)), std::string::npos);
    for (int b = 1; b < 256; ++b) {
      if (b == ' ' || b == 0xFF) continue;
      // Without colour, a cell of one colour on itself shows nothing, as in colour.
      if ((terminal.no_color || std::string(terminal.term) == "vt100") && (b & 0x0F) == (b >> 4)) continue;
      EXPECT_NE(run.out.find(glyphs(std::string(1, static_cast<char>(b)))), std::string::npos) << "byte " << b;
    }
  }
}

TEST_F(TerminalPty, KeysBecomeBiosEntries) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    start_host_or_exit();
    test::child_report("ready");
    report_keys_until_enter();
    terminal_host_stop();
    return 0;
  }));
  ASSERT_EQ(test::pty_next_report(&child), "ready");
  // The terminal is in keypad mode: xterm's application cursor and function keys, and
  // its keys with modifiers, which curses knows by the names of their capabilities.
  const struct {
    std::string typed;
    const char* entry;
    const char* key;
  } keys[] = {
      {"a", "1E61", "a"},
      {"\x1bOA", "48E0", "Up"},
      {"\x1bOP", "3B00", "F1"},
      {"\x1b[15~", "3F00", "F5"},
      {"\x1b[3~", "53E0", "Del"},
      {"\x7f", "0E08", "Backspace"},
      {"\xc3\xa9", "0082", "é"},
      {"\x1b", "011B", "Esc"},
      {"\t", "0F09", "Tab"},
      {"\x1b[1;2A", "48E0", "Shift-Up"},
      {"\x1b[1;2C", "4DE0", "Shift-Right"},
      {"\x1b[1;2F", "4FE0", "Shift-End"},
      {"\x1b[1;5D", "73E0", "Ctrl-Left"},
      {"\x1b[1;5A", "8DE0", "Ctrl-Up"},
      {"\x1b[1;5H", "77E0", "Ctrl-Home"},
      {"\x1b[6;5~", "76E0", "Ctrl-PgDn"},
      {"\x1b[1;3A", "9800", "Alt-Up"},
      {"\x1b[1;7B", "A000", "Ctrl-Alt-Down"},
      {"\x1b[3;3~", "A300", "Alt-Del"},
      {"\x1b[1;3P", "6800", "Alt-F1"},
      {"\x1b[1;2P", "5400", "Shift-F1"},
      {"\x1b[24;5~", "8A00", "Ctrl-F12"},
      {std::string(1, '\0'), "0300", "Ctrl-Space"},
      {"\xe2\x82\xac", "FF00", "€, which code page 437 lacks"},
      {"\xe4\xb8\xad", "FF00", "中"},
      {"\r", "1C0D", "Enter"},
  };
  for (const auto& key : keys) {
    test::pty_type(&child, key.typed);
    EXPECT_EQ(test::pty_next_report(&child), key.entry) << key.key;
  }
  ASSERT_TRUE(test::pty_finish(&child));
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
}

// An ISO 8859-1 terminal: glyphs in its charset, frames and shading from its
// line-drawing set (VT100: SO, then "l" for a corner, "q" for a line, "a" for shading),
// "?" for the rest; typed keys in its charset reach the BIOS buffer as code page 437.
TEST_F(TerminalPty, ATerminalInAnotherCharsetGetsItsOwnAndTheLineDrawingSet) {
  CVX_NEED_LATIN1_LOCALE();
  const std::string& locpath = test::latin1_locale_path();
  ASSERT_TRUE(test::pty_start(&child, {"screen-256color"}, [&locpath] {
    setenv("LOCPATH", locpath.c_str(), 1);
    setenv("LC_ALL", test::latin1_locale, 1);
    start_host_or_exit();
    put(0, 0, "caf\x82 \xC9\xCD\xCD\xBB \xB1\xB1 \x01 \xE3");
    keyboard_check(nullptr);
    test::child_report("drawn");
    report_keys_until_enter();
    terminal_host_stop();
    return 0;
  }));
  ASSERT_EQ(test::pty_next_report(&child), "drawn");
  test::pty_drain(&child);
  // The row's text once the colour sequences are taken out: π is in the set too.
  std::string text;
  for (std::size_t i = 0; i < child.out.size(); ++i) {
    if (child.out.compare(i, 2, "\x1b[") == 0) {
      i += 2;
      while (i < child.out.size() && !std::isalpha(static_cast<unsigned char>(child.out[i])) && child.out[i] != '@')
        ++i;
    } else {
      text += child.out[i];
    }
  }
  EXPECT_NE(text.find("caf\xE9 \x0elqqk\x0f \x0e"
                      "aa\x0f ? \x0e{\x0f"),
            std::string::npos)
      << testing::PrintToString(text);
  const struct {
    const char* typed;
    const char* entry;
  } keys[] = {{"\xE9", "0082"}, {"\xFC", "0081"}, {"\xA4", "FF00"}, {"\r", "1C0D"}};  // é, ü, ¤ (not in code page 437)
  for (const auto& key : keys) {
    test::pty_type(&child, key.typed);
    EXPECT_EQ(test::pty_next_report(&child), key.entry) << "typed " << testing::PrintToString(std::string(key.typed));
  }
  ASSERT_TRUE(test::pty_finish(&child));
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
}

TEST_F(TerminalPty, FifteenKeysFitTheBiosBufferAndTheRestIsLost) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    start_host_or_exit();
    test::child_report("ready");
    // Nothing is read until all twenty keys are waiting at the terminal.
    int waiting = 0;
    while (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting < 20) sleep_ms(2);
    keyboard_check(nullptr);
    std::string got;
    uint16_t entry = 0;
    while (keyboard_check(&entry)) got += static_cast<char>(keyboard_read() & 0xFF);
    test::child_report(got);
    terminal_host_stop();
    return 0;
  }));
  ASSERT_EQ(test::pty_next_report(&child), "ready");
  test::pty_type(&child, "abcdefghijklmnopqrst");
  EXPECT_EQ(test::pty_next_report(&child), "abcdefghijklmno");
  ASSERT_TRUE(test::pty_finish(&child));
}

TEST_F(TerminalPty, KeysStillWaitingAtTheEndNeverReachTheShell) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    start_host_or_exit();
    test::child_report("ready");
    int waiting = 0;
    while (ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting < 3) sleep_ms(2);
    terminal_host_stop();
    ioctl(STDIN_FILENO, FIONREAD, &waiting);
    test::child_report("left " + std::to_string(waiting));
    return 0;
  }));
  ASSERT_EQ(test::pty_next_report(&child), "ready");
  test::pty_type(&child, "rm");
  test::pty_type(&child, "\r");
  EXPECT_EQ(test::pty_next_report(&child), "left 0");
  ASSERT_TRUE(test::pty_finish(&child));
}

TEST_F(TerminalPty, AStopGivesTheTerminalBackAndTheScreenIsDrawnAgain) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    start_host_or_exit();
    put(30, 12, "WAITING");
    return wait_like_a_box();
  }));
  ASSERT_TRUE(test::pty_read_until(&child, "WAITING"));
  std::size_t before = child.out.size();
  // A test child has no job control around it, so the stop itself passes at once;
  // what it leaves behind is what matters.
  kill(child.pid, SIGTSTP);
  ASSERT_TRUE(test::pty_read_until(&child, "\x1b[?1049l", before));
  std::size_t left = child.out.find("\x1b[?1049l", before);
  ASSERT_TRUE(test::pty_read_until(&child, "\x1b[?1049h", left));
  std::size_t back = child.out.find("\x1b[?1049h", left);
  EXPECT_TRUE(test::pty_read_until(&child, "WAITING", back)) << "drawn again";
  EXPECT_FALSE(is_sane(terminal_modes(child)));
  kill(child.pid, SIGTERM);
  ASSERT_TRUE(test::pty_finish(&child));
  EXPECT_TRUE(is_sane(terminal_modes(child)));
}

TEST_F(TerminalPty, TheSpeakerRingsTheBellWhenItTurnsOn) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    start_host_or_exit();
    port_write(port::system_control, 3);
    port_write(port::system_control, 3);  // still on
    port_write(port::system_control, 1);  // off
    port_write(port::system_control, 0);
    port_write(port::system_control, 3);
    terminal_host_stop();
    return 0;
  }));
  ASSERT_TRUE(test::pty_finish(&child));
  std::size_t bells = 0;
  for (char c : child.out) bells += c == '\x07';
  EXPECT_EQ(bells, 2u);
}

TEST_F(TerminalPty, WhatWasDrawnIsShownBeforeAFileIsOpened) {
  char dir_template[] = "/tmp/cvx-pty-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  std::string dir = dir_template;
  ASSERT_TRUE(test::pty_start(&child, {}, [dir] {
    start_host_or_exit();
    keyboard_check(nullptr);
    put(10, 5, "EXPORTING");
    if (chdir(dir.c_str()) != 0) return 91;
    OutFile* file = out_create("OUT.TXT");
    if (file == nullptr) return 92;
    // No poll from here on: only the open can have shown it.
    for (;;) pause();
  }));
  EXPECT_TRUE(test::pty_read_until(&child, "EXPORTING"));
  kill(child.pid, SIGTERM);
  ASSERT_TRUE(test::pty_finish(&child));
  std::remove((dir + "/OUT.TXT").c_str());
  rmdir(dir.c_str());
}

TEST_F(TerminalPty, AFlushSendsWhatChangedOnly) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    start_host_or_exit();
    for (int row = 0; row < 25; ++row) {
      std::string line;
      for (int col = 0; col < 80; ++col) line += static_cast<char>('A' + (row * 80 + col) % 26);
      put(0, row, line, static_cast<uint8_t>(1 + row % 15));
    }
    keyboard_check(nullptr);
    test::child_report("full");
    test::child_wait_command();
    // Written many times over, shown once.
    for (int i = 0; i < 1000; ++i) put(40, 12, i % 2 ? "#" : "@", 0x4F);
    sleep_ms(20);
    keyboard_check(nullptr);
    test::child_report("one");
    test::child_wait_command();
    terminal_host_stop();
    return 0;
  }));
  ASSERT_EQ(test::pty_next_report(&child), "full");
  test::pty_drain(&child);
  std::size_t full = child.out.size();
  EXPECT_GT(full, 2000u);
  test::pty_command(&child, "go");
  ASSERT_EQ(test::pty_next_report(&child), "one");
  test::pty_drain(&child);
  std::size_t one = child.out.size() - full;
  EXPECT_NE(child.out.find('#', full), std::string::npos);
  EXPECT_LT(one, 64u) << testing::PrintToString(child.out.substr(full));
  test::pty_command(&child, "end");
  ASSERT_TRUE(test::pty_finish(&child));
}

TEST_F(TerminalPty, AnUndrivableTerminalGivesAReason) {
  const struct {
    const char* term;
    const char* shown;  // as the reason quotes it
  } cases[] = {
      {"no-such-terminal-type", "\"no-such-terminal-type\""},
      {"dumb", "\"dumb\""},
      // A hostile TERM never reaches the terminal raw.
      {"x\x1b]0;owned\x07\x9b\\", "\"x\\x1b]0;owned\\x07\\x9b\\\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.term)));
    PtyChild run;
    PtyOptions options;
    options.term = c.term;
    ASSERT_TRUE(test::pty_start(&run, options, [] {
      headless_reset();
      std::string reason;
      int result = terminal_host_start(&reason);
      test::child_report(reason);
      return result == 0 ? 0 : 7;
    }));
    std::string reason = test::pty_next_report(&run);
    ASSERT_TRUE(test::pty_finish(&run));
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 7);
    EXPECT_NE(reason.find(c.shown), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\x1b'), std::string::npos) << testing::PrintToString(reason);
    EXPECT_EQ(run.out.find("\x1b]0;owned"), std::string::npos) << testing::PrintToString(run.out);
    EXPECT_TRUE(is_sane(terminal_modes(run)));
    test::pty_close(&run);
  }
}

// The geometry is the terminal's own size, as the system gives it: from 80 x 20, which
// holds every box with its shadow, a PC text mode of that many rows (with the enhanced
// BIOS's row byte), up to the largest text mode. LINES and COLUMNS do not change it.
TEST_F(TerminalPty, TheModelTakesItsGeometryFromTheTerminalAtStart) {
  const struct {
    PtyOptions terminal;
    bool size_in_environment;  // LINES=100 COLUMNS=300
    const char* geometry;      // or why the terminal is not taken
  } cases[] = {
      {{"xterm-256color", 80, 25, false}, false, "80x25 crt 3D4 video B800 bios 4249"},
      {{"xterm-256color", 80, 24, false}, false, "80x24 crt 3D4 video B800 bios 4249"},
      {{"xterm-256color", 80, 20, false}, false, "80x20 crt 3D4 video B800 bios 4249"},
      {{"xterm-256color", 100, 30, false}, false, "100x30 crt 3D4 video B800 bios 4249"},
      {{"xterm-256color", 200, 70, false}, false, "132x60 crt 3D4 video B800 bios 4249"},  // the largest text mode
      {{"xterm-256color", 80, 25, true}, false, "80x25 crt 3D4 video B800 bios 4249"},  // NO_COLOR: colours not shown
      {{"vt100", 80, 24, false}, false, "80x24 crt 3D4 video B800 bios 4249"},          // no colours
      {{"xterm-256color", 80, 25, false}, true, "80x25 crt 3D4 video B800 bios 4249"},
      {{"xterm-256color", 90, 22, false}, true, "90x22 crt 3D4 video B800 bios 4249"},
      {{"xterm-256color", 79, 25, false}, false, "the terminal is 79x25; the full screen needs 80x20"},
      {{"xterm-256color", 80, 19, false}, false, "the terminal is 80x19; the full screen needs 80x20"},
      {{"xterm-256color", 80, 19, false}, true, "the terminal is 80x19; the full screen needs 80x20"},
      {{"vt100", 30, 10, false}, false, "the terminal is 30x10; the full screen needs 80x20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.geometry) + (c.size_in_environment ? " with LINES and COLUMNS" : ""));
    PtyChild run;
    bool size_in_environment = c.size_in_environment;
    ASSERT_TRUE(test::pty_start(&run, c.terminal, [size_in_environment] {
      headless_reset();
      if (size_in_environment) {
        setenv("LINES", "100", 1);
        setenv("COLUMNS", "300", 1);
      }
      std::string reason;
      if (terminal_host_start(&reason) != 0) {
        test::child_report(reason);
        return 0;
      }
      char text[80];
      std::snprintf(text, sizeof text, "%dx%d crt %X video %X bios %X", bda_get16(bda::columns),
                    bda_get8(bda::rows_minus_one) + 1, bda_get16(bda::crt_port), video_segment(),
                    video_bios_signature_word());
      terminal_host_stop();
      test::child_report(text);
      return 0;
    }));
    EXPECT_EQ(test::pty_next_report(&run), c.geometry);
    ASSERT_TRUE(test::pty_finish(&run));
    test::pty_close(&run);
  }
}

TEST_F(TerminalPty, TheCursorFollowsTheBiosCursorAndItsShape) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    start_host_or_exit();
    video_set_cursor_position(0, 4, 9);  // row 5, column 10
    keyboard_check(nullptr);
    test::child_report("placed");
    test::child_wait_command();
    video_set_cursor_shape(0x2000);  // bit 5 of the start line: hidden
    sleep_ms(20);
    keyboard_check(nullptr);
    test::child_report("hidden");
    test::child_wait_command();
    video_set_cursor_shape(0x0607);
    video_set_cursor_position(0, 20, 70);
    sleep_ms(20);
    keyboard_check(nullptr);
    test::child_report("shown");
    test::child_wait_command();
    terminal_host_stop();
    return 0;
  }));
  ASSERT_EQ(test::pty_next_report(&child), "placed");
  test::pty_drain(&child);
  EXPECT_NE(child.out.rfind("\x1b[5;10H"), std::string::npos);
  std::size_t mark = child.out.size();
  test::pty_command(&child, "go");
  ASSERT_EQ(test::pty_next_report(&child), "hidden");
  test::pty_drain(&child);
  EXPECT_NE(child.out.find("\x1b[?25l", mark), std::string::npos);
  mark = child.out.size();
  test::pty_command(&child, "go");
  ASSERT_EQ(test::pty_next_report(&child), "shown");
  test::pty_drain(&child);
  EXPECT_NE(child.out.find("\x1b[?25h", mark), std::string::npos);
  EXPECT_NE(child.out.find("\x1b[21;71H", mark), std::string::npos);
  test::pty_command(&child, "end");
  ASSERT_TRUE(test::pty_finish(&child));
}

// Board names, subjects and texts full of control bytes and escape sequences: the
// program's run on a terminal writes not one of them raw.
TEST_F(TerminalPty, TheProgramWritesNoRawControlByteFromTheBase) {
  test::TempDir dir;
  ASSERT_EQ(test::make_base(dir.path, R"(
board 1 "One\e[2J\e]0;owned\x07\x9b31m\x01\x7f"
board 2 "Two\e[?1049l\x1b(0\x0e"

message 1 1
  from "\e[5mFrom\x07"
  to "\e]2;To\x07"
  subject "\e[2JSubject\x9b1m"
  line "text \e[31mred\e[0m \x07\x08\x0c\x0e\x0f\x1b]0;t\x07"
end

message 2 2
  from "Pat"
  to "All"
  subject "Two"
  line "\x1bP\x1b\\"
end
)"),
            0);
  std::string cv = dir.path + "/bbs";
  std::string out_dir = dir.path;
  ASSERT_TRUE(test::pty_start(&child, {}, [cv, out_dir] {
    return test::exec_cvx(out_dir, cv, {"EXPORT", "-MULTIPLE", "-B", "1;2", "-OUT", "m.txt"});
  }));
  ASSERT_TRUE(test::pty_read_until(&child, "Public Beta Release"));
  test::pty_type(&child, " ");
  ASSERT_TRUE(test::pty_read_until(&child, "*NOTICE*"));
  test::pty_type(&child, " ");
  ASSERT_TRUE(test::pty_read_until(&child, "Message Export Successful."));
  test::pty_type(&child, " ");
  ASSERT_TRUE(test::pty_finish(&child));
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
  // The first board's name was on the screen when the second board's file was made.
  EXPECT_NE(child.out.find(glyphs("One\x1b[2J\x1b]0;owned\x07\x9b"
                                  "31m\x01\x7f")),
            std::string::npos);
  EXPECT_EQ(stray_control_bytes(child.out), "");
  for (const char* raw : {"\x1b]0;owned", "\x1b[2JSubject", "\x1b]2;To", "\x1b[5mFrom", "\x1b(0", "\x1bP"}) {
    EXPECT_EQ(child.out.find(raw), std::string::npos) << testing::PrintToString(std::string(raw));
  }
  EXPECT_EQ(child.out.find('\x07'), std::string::npos);
  EXPECT_TRUE(is_sane(terminal_modes(child)));
}

// A run of cvx on the terminal in which the n-th allocation of the process fails (a
// preloaded allocator), typing a key now and then to end each box early; the child's
// exit status as waitpid gave it.
int run_cvx_failing(PtyChild* child, const std::string& cv, const std::string& work, unsigned failing,
                    const std::string& count_file = "") {
  bool started = test::pty_start(child, {}, [cv, work, failing, count_file] {
    if (chdir(work.c_str()) != 0) return 91;
    setenv("CV", cv.c_str(), 1);
    setenv("LD_PRELOAD", CVX_FAILING_ALLOC, 1);
    setenv("CVX_TRANSCRIPT", "all", 1);
    if (failing > 0) setenv("CVX_FAIL_ALLOCATION", std::to_string(failing).c_str(), 1);
    if (!count_file.empty()) setenv("CVX_COUNT_ALLOCATIONS", count_file.c_str(), 1);
    const char* argv[] = {test::cvx_binary.c_str(), "EXPORT", "-B", "*", "-OUT", "all.txt", nullptr};
    execv(argv[0], const_cast<char**>(argv));
    return 92;
  });
  if (!started) return -1;
  for (int tries = 0; tries < 500; ++tries) {
    test::pty_type(child, " ");
    if (test::pty_finish(child, 30)) return child->status;
  }
  return -1;
}

// Every allocation of the terminal's start fails in turn, then failures spread over
// the rest of the run. A failure in the start is told as what it is, "cvx: out of
// memory" with status 1, never as a reason to run without the full screen; later
// the run ends the same way with the terminal given back. What stays beyond our
// reach is listed under BUGS in cvx.1: a crash of the terminal library, its own line
// before ours, and one allocation of the C library's locale.
TEST_F(TerminalPty, AnAllocationThatFailsNeverLeavesTheTerminalBroken) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator cannot be replaced by a preloaded one";
#endif
  test::TempDir dir;
  ASSERT_EQ(test::make_base(dir.path, test::one_message_base), 0);
  std::string cv = dir.path + "/bbs";
  std::string count_file = dir.path + "/count";
  {
    PtyChild clean;
    int status = run_cvx_failing(&clean, cv, dir.path, 0, count_file);
    test::pty_close(&clean);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  unsigned allocations = static_cast<unsigned>(std::stoul(test::read_file(count_file)));
  // Up to the first failure that ends a run after the terminal was taken, every
  // allocation: the terminal library's start is where a failure can leave the
  // terminal's modes changed before anything was drawn. Each of those runs is short.
  // Then about two dozen runs, each of some tenths of a second, spread evenly.
  unsigned step = std::max(1u, allocations / 24);
  bool past_start = false;
  int told_in_start = 0, library_lines = 0, ended_in_terminal = 0, library_crashes = 0, locale_lost = 0;
  for (unsigned n = 1; n <= allocations; n += past_start ? step : 1) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) + " fails");
    PtyChild run;
    int status = run_cvx_failing(&run, cv, dir.path, n);
    EXPECT_TRUE(is_sane(terminal_modes(run)));
    std::size_t entered = run.out.rfind("\x1b[?1049h");
    if (entered != std::string::npos) {
      EXPECT_NE(run.out.find("\x1b[?1049l", entered), std::string::npos) << testing::PrintToString(run.out);
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) {
      // The terminal library uses a copy it failed to make (ncurses 6.4: the
      // terminal type's name in setupterm; with other failures, the cache of tparm):
      // the modes it had changed are back (checked above), and a screen that was
      // entered has been left.
      ++library_crashes;
      test::pty_close(&run);
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << testing::PrintToString(run.out);
    int code = WEXITSTATUS(status);
    EXPECT_TRUE(code == 0 || code == 1 || code == 255) << code;
    std::size_t told = run.out.find("cvx: out of memory");
    if (run.out.find("running without the full screen") != std::string::npos) {
      // The C library's setlocale at the start, failing, takes the locale for
      // missing from then on: the one reason beside ours.
      EXPECT_NE(run.out.find("no UTF-8 character set"), std::string::npos)
          << "a failed allocation told as another reason: " << testing::PrintToString(run.out);
      ++locale_lost;
      EXPECT_EQ(code, 0);
      EXPECT_NE(run.out.find("Message Export Successful."), std::string::npos);
    }
    if (run.out.find("Out of memory") != std::string::npos) {
      // The terminal library's own line, as it ends the run inside its start: ours follows.
      ++library_lines;
      EXPECT_GT(told, run.out.find("Out of memory")) << testing::PrintToString(run.out);
      EXPECT_EQ(code, 1);
    }
    if (told != std::string::npos && entered == std::string::npos) {
      ++told_in_start;
      EXPECT_EQ(code, 1);
    }
    if (entered != std::string::npos && told != std::string::npos) {
      ++ended_in_terminal;
      past_start = true;
      EXPECT_GT(told, run.out.find("\x1b[?1049l", entered)) << "told once the terminal is back";
    }
    test::pty_close(&run);
  }
  std::printf(
      "%u allocations per run in the terminal, each of the start's then every %u-th failed: %d told "
      "out of memory before the screen was taken (%d after the terminal library's own line), %d ended "
      "in the terminal with the line, %d crashed inside the terminal library with the terminal given "
      "back, %d lost the locale inside the C library\n",
      allocations, step, told_in_start, library_lines, ended_in_terminal, library_crashes, locale_lost);
  EXPECT_GT(told_in_start, 0) << "no failure fell inside the terminal's start";
  EXPECT_GT(ended_in_terminal, 0) << "no failure ended a run in the terminal";
  EXPECT_LE(locale_lost, 1);
}

}  // namespace
}  // namespace cvx
