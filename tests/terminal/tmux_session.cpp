/*
 * Drives a tmux server through its command line. Each operation builds an argument string, and one
 * helper runs it in a shell on the session's own socket and hands back whatever tmux printed. The
 * session struct filled in at the start tells the later calls which socket to use, so starting
 * comes first and stopping last.
 */
#include "tmux_session.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "support/temp_files.h"

namespace cvx::test {
namespace {

// Makes text one word for the shell. A single quote inside closes the quoting, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Runs one tmux command and waits for it to end. Error messages are merged into the result and the
// exit status is dropped, so callers judge the outcome by the text.
std::string tmux(const TmuxSession& session, const std::string& arguments) {
  // UTF-8 on our side too, so that capture-pane gives the glyphs as they are.
  std::string command = "LC_ALL=C.UTF-8 tmux -u -f /dev/null -S " + quoted(session.socket) + " " + arguments + " 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

}  // namespace

bool tmux_start(TmuxSession* session, const std::string& dir, const std::string& script, int columns, int rows) {
  session->dir = dir;
  session->socket = dir + "/tmux.sock";
  // Job control on, as at a prompt; a trap keeps the shell going when Ctrl-C ends the
  // program (a non-interactive bash would otherwise end with it).
  write_file(dir + "/run.sh",
             "set -m\ntrap : INT\nexport LC_ALL=C.UTF-8 TERM=screen-256color\nunset NO_COLOR ESCDELAY\n" + script +
                 "\nexec sleep 600\n");
  // Quoted twice because two shells read it: the outer quotes are for popen's shell, the inner
  // ones for the shell in which tmux runs the command.
  tmux(*session, "new-session -d -s cvx -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
                     quoted(std::string("bash ").append(quoted(dir + "/run.sh"))));
  // Set before the check below, so that tmux_stop still acts when the check fails.
  session->running = true;
  // has-session prints nothing when the session exists.
  return tmux(*session, "has-session -t cvx").empty();
}

std::string tmux_screen(const TmuxSession& session, bool escapes) {
  return tmux(session, std::string("capture-pane -p -N ") + (escapes ? "-e " : "") + "-t cvx");
}

bool tmux_wait_for(const TmuxSession& session, const std::string& text, std::string* screen, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string seen;
  while (true) {
    seen = tmux_screen(session);
    // The screen is looked at before the clock, so even a timeout of 0 gets one look.
    if (seen.find(text) != std::string::npos) break;
    if (std::chrono::steady_clock::now() > deadline) {
      if (screen) *screen = seen;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  if (screen) *screen = seen;
  return true;
}

void tmux_keys(const TmuxSession& session, const std::vector<std::string>& keys, bool literal) {
  std::string arguments = std::string("send-keys ") + (literal ? "-l " : "") + "-t cvx";
  for (const std::string& key : keys) arguments.append(" ").append(quoted(key));
  tmux(session, arguments);
}

void tmux_resize(const TmuxSession& session, int columns, int rows) {
  tmux(session, "resize-window -t cvx -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void tmux_stop(TmuxSession* session) {
  if (!session->running) return;
  tmux(*session, "kill-server");
  session->running = false;
  // kill-server returns before the server is gone: a session started on the same
  // socket meanwhile would be given to the server that is going.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string answer = tmux(*session, "has-session");
    if (answer.find("no server running") != std::string::npos || answer.find("error connecting") != std::string::npos) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string screen_row(const std::string& screen, int row) {
  std::size_t start = 0;
  // Row 2 of "ab\ncd\n" takes one pass: start moves to 3, the next line end is at 5, and "cd" is
  // returned. A row past the end gives an empty string.
  for (int r = 1; r < row; ++r) {
    start = screen.find('\n', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  std::size_t end = screen.find('\n', start);
  return screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace cvx::test
