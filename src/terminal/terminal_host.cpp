/*
 * Switches the program between the terminal and the headless host. Starting takes the terminal
 * first, since its size sets the PC model's text mode, and installs the host last; stopping runs
 * the other way. A repeated start succeeds without doing anything.
 */
#include "terminal/terminal_host.h"

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/host_text.h"
#include "platform/pc.h"
#include "terminal/terminal_clock.h"
#include "terminal/terminal_poll_host.h"
#include "terminal/terminal_screen.h"

namespace cvx {
namespace {

TerminalPollHost the_host(real_terminal_devices());
bool running = false;

}  // namespace

int terminal_host_start(std::string* reason) {
  if (running) return 0;
  TerminalGeometry geometry;
  if (terminal_screen_start(&geometry, reason) != 0) return -1;
  uint16_t columns = static_cast<uint16_t>(geometry.columns), rows = static_cast<uint16_t>(geometry.rows);
  pc_set_text_mode(columns, rows, true, true);
  the_host.start(start_terminal_clock_now());
  set_host(&the_host);
  running = true;
  return 0;
}

void terminal_host_stop() {
  if (!running) {
    // A start cut short (the run ended inside it for lack of memory) may already
    // have taken the terminal.
    terminal_screen_stop();
    return;
  }
  // The last flush needs curses still in control of the screen.
  the_host.finish();
  set_host(nullptr);
  terminal_screen_stop();
  running = false;
  // Written only once the screen is restored, or the text would vanish with the alternate screen.
  std::string lines = the_host.take_lines_after_run();
  if (!lines.empty()) std::fputs(in_operator_charset(lines).c_str(), stderr);
}

}  // namespace cvx
