// A private tmux server running one shell script at a fixed size, for reading the
// screen of the built program back and pressing its keys.
#pragma once
#include <string>
#include <vector>

namespace cvx::test {

struct TmuxSession {
  std::string dir;  // scratch directory: the socket and the script live here
  std::string socket;
  bool running = false;
};

// Starts bash on the script (bash, with job control on) in a detached 80 x 25 pane.
bool tmux_start(TmuxSession* session, const std::string& dir, const std::string& script, int columns = 80,
                int rows = 25);
// The pane's text, one line per row; with escapes, its colours as SGR sequences.
std::string tmux_screen(const TmuxSession& session, bool escapes = false);
// Polls the screen until it contains text; false after the timeout. The screen last
// seen goes to *screen.
bool tmux_wait_for(const TmuxSession& session, const std::string& text, std::string* screen = nullptr,
                   int timeout_ms = 15000);
// tmux key names ("Space", "C-c", "Escape") or literal text with literal = true.
void tmux_keys(const TmuxSession& session, const std::vector<std::string>& keys, bool literal = false);
void tmux_resize(const TmuxSession& session, int columns, int rows);
void tmux_stop(TmuxSession* session);

// Row r (1-based) of a captured screen, without the line end.
std::string screen_row(const std::string& screen, int row);

}  // namespace cvx::test
