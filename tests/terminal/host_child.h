// What the tests of the terminal host do inside a pty child (pty_child.h), and how
// they look at the terminal it leaves behind.
#pragma once
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pty_child.h"
#include "support/fresh_pc.h"

namespace cvx::test {

// A test with one pty child, ended and closed at the end, on a fresh headless host
// that writes no transcript.
class PtyTest : public FreshPcTest {
 protected:
  void TearDown() override {
    pty_close(&child);
    FreshPcTest::TearDown();
  }
  PtyChild child;
};

// Writes text into video memory of page 0 at a 0-based column and row.
void put(int column, int row, const std::string& text, uint8_t attribute = 7);
// What a message box does while it waits: the clock and the keyboard, again and again.
int wait_like_a_box();
// Starts the host in the child; a child that cannot start it ends with 90.
void start_host_or_exit();
void sleep_ms(long ms);

// Replaces the child with the built cvx run in `dir` with CV set to `cv` (when not
// empty) and these arguments after the program name; 92 when it cannot be run.
int exec_cvx(const std::string& dir, const std::string& cv, const std::vector<std::string>& args);

termios terminal_modes(const PtyChild& child);
// Line editing and echo on: the shell's modes, not the program's.
bool is_sane(const termios& modes);

}  // namespace cvx::test
