// Picks the host and runs the program: the terminal host when an operator sits at a
// terminal (standard input and output both one), the headless host otherwise, where
// every message box's lines go to standard error instead.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/out_of_memory.h"
#include "program/program.h"
#include "terminal/terminal_host.h"

int main(int argc, char** argv) {
  cvx::end_run_when_new_fails();
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    std::string reason;
    if (cvx::terminal_host_start(&reason) == 0) {
      // However the run ends from here, the terminal is given back.
      std::atexit(cvx::terminal_host_stop);
    } else {
      std::fprintf(stderr, "cvx: %s; running without the full screen\n", reason.c_str());
    }
  }
  int status = cvx::run_program(argc, argv);
  cvx::terminal_host_stop();
  return status;
}
