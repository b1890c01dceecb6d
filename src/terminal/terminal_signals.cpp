#include "terminal/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace cvx {
namespace {

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int max_signal = 65;

struct SignalState {
  int fd = -1;
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t redraw = 0;
  termios shell_modes{};
  termios program_modes{};
  char leave[512] = {};
  char enter[512] = {};
  struct sigaction previous[max_signal] = {};
  bool installed[max_signal] = {};
};

SignalState state;

void write_all(const char* bytes) {
  std::size_t left = std::strlen(bytes);
  while (left > 0) {
    ssize_t n = write(state.fd, bytes, left);
    if (n <= 0) return;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Leaves the program's screen and gives the shell its modes back, throwing away
// typed-ahead keys so that none reaches the shell.
void restore_terminal() {
  if (!state.armed) return;
  write_all(state.leave);
  tcsetattr(state.fd, TCSADRAIN, &state.shell_modes);
  tcflush(state.fd, TCIFLUSH);
}

void on_ending_signal(int signal_number) {
  int saved_errno = errno;
  restore_terminal();
  state.armed = 0;
  // The signal's own action now ends the process, so the shell sees why it ended.
  struct sigaction fallback{};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  errno = saved_errno;
  raise(signal_number);
}

void on_crash_signal(int signal_number) {
  restore_terminal();
  state.armed = 0;
  // Whatever handled the fault before us (the default, or a sanitizer) takes over
  // when this handler returns and the signal is delivered again.
  sigaction(signal_number, &state.previous[signal_number], nullptr);
  raise(signal_number);
}

void on_stop(int) {
  int saved_errno = errno;
  bool was_armed = state.armed != 0;
  restore_terminal();
  struct sigaction stop{};
  struct sigaction ours{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigprocmask(SIG_BLOCK, &unblock, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  if (was_armed) {
    tcsetattr(state.fd, TCSADRAIN, &state.program_modes);
    write_all(state.enter);
  }
  state.redraw = 1;
  errno = saved_errno;
}

void on_continue(int) { state.redraw = 1; }

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int s : ending_signals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGTSTP);
  action.sa_flags = SA_RESTART;
  if (sigaction(signal_number, &action, &state.previous[signal_number]) == 0) state.installed[signal_number] = true;
}

}  // namespace

void install_terminal_signals(int tty_fd) {
  state.fd = tty_fd;
  state.armed = 0;
  state.redraw = 0;
  for (int s : ending_signals) {
    // A signal ignored by whoever started us stays ignored (nohup, background jobs).
    struct sigaction current{};
    sigaction(s, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;
    install(s, on_ending_signal);
  }
  for (int s : crash_signals) install(s, on_crash_signal);
  struct sigaction current{};
  sigaction(SIGTSTP, nullptr, &current);
  if (current.sa_handler != SIG_IGN) install(SIGTSTP, on_stop);
  install(SIGCONT, on_continue);
}

void arm_terminal_signals(const termios& shell_modes, const termios& program_modes, const char* leave_bytes,
                          const char* enter_bytes) {
  state.armed = 0;
  state.shell_modes = shell_modes;
  state.program_modes = program_modes;
  std::strncpy(state.leave, leave_bytes, sizeof state.leave - 1);
  std::strncpy(state.enter, enter_bytes, sizeof state.enter - 1);
  state.armed = 1;
}

void remove_terminal_signals() {
  state.armed = 0;
  for (int s = 0; s < max_signal; ++s) {
    if (!state.installed[s]) continue;
    sigaction(s, &state.previous[s], nullptr);
    state.installed[s] = false;
  }
}

bool terminal_redraw_requested() {
  if (!state.redraw) return false;
  state.redraw = 0;
  return true;
}

}  // namespace cvx
