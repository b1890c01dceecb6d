/*
 * Runs a function in a forked child on a pseudo-terminal of a chosen size, while the parent plays
 * the user at the other end. Screen output collects in the child's out buffer through the master
 * side, and two pipes beside it carry lines: reports from child to parent, commands back. After
 * pty_start, the parent types, reads and exchanges lines, then waits with pty_finish; pty_close
 * releases the descriptors and kills a child not yet reaped.
 */
#include "pty_child.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace cvx::test {
namespace {

// Set only in the forked child, by pty_start before the body runs; in the parent both stay -1.
int child_report_fd = -1;
int child_command_fd = -1;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reads what is there from fd into out, waiting up to wait_ms for the first byte;
// false at the end of the stream.
bool read_some(int fd, std::string* out, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  // A timeout also returns true, so callers tell it from new data by the clock or by the size of
  // out.
  if (poll(&p, 1, wait_ms) <= 0) return true;
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  // On Linux the master fails with EIO once the terminal's other side is closed, so an error
  // counts as the end too.
  if (n <= 0) return false;
  out->append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

void child_report(const std::string& line) {
  std::string text = line + "\n";
  if (write(child_report_fd, text.data(), text.size()) < 0) _exit(120);
}

std::string child_wait_command() {
  std::string word;
  char c = 0;
  while (read(child_command_fd, &c, 1) == 1 && c != '\n') word += c;
  return word;
}

bool pty_start(PtyChild* child, const PtyOptions& options, const std::function<int()>& body) {
  int report[2], command[2];
  if (pipe(report) != 0 || pipe(command) != 0) return false;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  pid_t pid = forkpty(&child->master, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    close(report[0]);
    close(command[1]);
    child_report_fd = report[1];
    child_command_fd = command[0];
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    setenv("TERM", options.term, 1);
    unsetenv("ESCDELAY");
    if (options.no_color) setenv("NO_COLOR", "1", 1);
    else unsetenv("NO_COLOR");
    // _exit skips the exit handlers and stdio buffers copied from the parent by the fork.
    _exit(body());
  }
  // With the parent's copy closed, the child's death ends the report pipe and pty_next_report need
  // not wait out its timeout.
  close(report[1]);
  close(command[0]);
  child->pid = pid;
  child->report_read = report[0];
  child->command_write = command[1];
  return true;
}

bool pty_read_until(PtyChild* child, const std::string& needle, std::size_t from, int timeout_ms) {
  int64_t deadline = now_ms() + timeout_ms;
  // Searching again from the same offset finds a needle split across two reads.
  while (child->out.find(needle, from) == std::string::npos) {
    int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    if (!read_some(child->master, &child->out, static_cast<int>(left))) return false;
  }
  return true;
}

void pty_drain(PtyChild* child) {
  while (true) {
    std::size_t before = child->out.size();
    if (!read_some(child->master, &child->out, 0) || child->out.size() == before) return;
  }
}

std::string pty_next_report(PtyChild* child, int timeout_ms) {
  std::string line;
  int64_t deadline = now_ms() + timeout_ms;
  char c = 0;
  while (true) {
    pollfd p{child->report_read, POLLIN, 0};
    int64_t left = deadline - now_ms();
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return "";
    // One byte at a time, so a following report stays in the pipe for the next call.
    if (read(child->report_read, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
}

void pty_command(PtyChild* child, const std::string& word) {
  std::string text = word + "\n";
  if (write(child->command_write, text.data(), text.size()) < 0) return;
}

void pty_type(PtyChild* child, const std::string& bytes) {
  if (write(child->master, bytes.data(), bytes.size()) < 0) return;
}

bool pty_finish(PtyChild* child, int timeout_ms) {
  int64_t deadline = now_ms() + timeout_ms;
  while (now_ms() < deadline) {
    // Keep reading so that a child writing to a full terminal never blocks.
    bool open = read_some(child->master, &child->out, 20);
    int status = 0;
    if (waitpid(child->pid, &status, WNOHANG) == child->pid) {
      child->status = status;
      if (open) pty_drain(child);
      // The process is reaped, so pty_close must not signal a pid the system may reuse.
      child->pid = -1;
      return true;
    }
  }
  return false;
}

void pty_close(PtyChild* child) {
  if (child->pid > 0) {
    kill(child->pid, SIGKILL);
    waitpid(child->pid, nullptr, 0);
    child->pid = -1;
  }
  for (int* fd : {&child->master, &child->report_read, &child->command_write}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace cvx::test
