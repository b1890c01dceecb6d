/*
 * Supplies the steps a test runs inside a pty child, starting the terminal host or replacing the
 * child with cvx, and the parent's look at the terminal modes afterwards. Exit statuses 90 and 92
 * tell a failed setup from the program's own result.
 */
#include "host_child.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "support/run_binary.h"
#include "terminal/terminal_host.h"

namespace cvx::test {

void put(int column, int row, const std::string& text, uint8_t attribute) {
  uint8_t* cells = video_memory();
  int columns = bda_get16(bda::columns);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two bytes a cell: with 80 columns, column 2 of row 1 starts at byte 164.
    std::size_t at = (static_cast<std::size_t>(row) * columns + column + i) * 2;
    cells[at] = static_cast<uint8_t>(text[i]);
    cells[at + 1] = attribute;
  }
}

int wait_like_a_box() {
  for (;;) {
    read_tick_count();
    keyboard_check(nullptr);
  }
}

void start_host_or_exit() {
  headless_reset();
  std::string reason;
  if (terminal_host_start(&reason) != 0) {
    child_report("no host: " + reason);
    // _exit ends the child without running exit handlers or static destructors.
    _exit(90);
  }
}

void sleep_ms(long ms) {
  timespec pause{ms / 1000, ms % 1000 * 1000000};
  nanosleep(&pause, nullptr);
}

int exec_cvx(const std::string& dir, const std::string& cv, const std::vector<std::string>& args) {
  if (chdir(dir.c_str()) != 0) return 92;
  if (!cv.empty()) setenv("CV", cv.c_str(), 1);
  // A copy, because execv takes pointers to non-const characters; argv points into it until the
  // call.
  std::vector<std::string> words = args;
  std::vector<char*> argv = {const_cast<char*>(cvx_binary.c_str())};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Returns only on failure, so the line after it is reached just then.
  execv(argv[0], argv.data());
  return 92;
}

termios terminal_modes(const PtyChild& child) {
  termios modes{};
  tcgetattr(child.master, &modes);
  return modes;
}

bool is_sane(const termios& modes) { return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO); }

}  // namespace cvx::test
