// A piece of test code run in a child process on a fresh pseudo-terminal, so that a
// test can see every byte the terminal host writes and send it keys and signals.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

namespace cvx::test {

struct PtyChild {
  pid_t pid = -1;
  int master = -1;       // the terminal's other end
  int report_read = -1;  // what the child tells the test, line by line
  int command_write = -1;
  std::string out;  // everything the child wrote to its terminal so far
  int status = -1;  // from waitpid, once it has ended
};

struct PtyOptions {
  const char* term = "xterm-256color";
  int columns = 80;
  int rows = 25;
  bool no_color = false;
};

// Inside the child: tell the test something (one line), or wait for its word.
void child_report(const std::string& line);
std::string child_wait_command();

// Starts body in a child; its result becomes the child's exit status.
bool pty_start(PtyChild* child, const PtyOptions& options, const std::function<int()>& body);
// Reads terminal output until it contains needle (searched from `from`); false on timeout.
bool pty_read_until(PtyChild* child, const std::string& needle, std::size_t from = 0, int timeout_ms = 10000);
// Takes in whatever output is waiting right now.
void pty_drain(PtyChild* child);
// The next line the child reported; empty on timeout.
std::string pty_next_report(PtyChild* child, int timeout_ms = 10000);
void pty_command(PtyChild* child, const std::string& word);
void pty_type(PtyChild* child, const std::string& bytes);
// Waits for the child to end, reading its output to the last byte; false on timeout.
bool pty_finish(PtyChild* child, int timeout_ms = 10000);
// Ends a child that is still running and closes everything.
void pty_close(PtyChild* child);

}  // namespace cvx::test
