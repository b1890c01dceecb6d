#include "terminal/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace cvx {
namespace {

// Signals whose default action ends the process, beside the crash signals below and
// the real-time signals: each puts the terminal back, then ends the process by its
// own default action. SIGPIPE and SIGXFSZ are ignored for the whole run instead, so
// that the write they stand for fails and is reported.
constexpr int fixed_ending_signals[] = {
    SIGHUP,    SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGSYS, SIGTRAP, SIGXCPU,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Raised by the kernel for a faulting instruction (or by abort): whoever handled them
// before us (the default, a sanitizer, a debugger's helper) gets them next.
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct SignalState {
  int fd = -1;
  volatile sig_atomic_t armed = 0;
  // The terminal holds the program's modes and screen, as far as it knows: not once a
  // stop gave them back, nor once the program found itself in the background (the
  // shell may have set its own since).
  volatile sig_atomic_t on_terminal = 0;
  volatile sig_atomic_t redraw = 0;
  termios shell_modes{};
  termios program_modes{};
  char leave[512] = {};
  char enter[512] = {};
  sigset_t blocked_while_handling{};
  struct sigaction previous[NSIG] = {};
  struct sigaction ours[NSIG] = {};
  bool installed[NSIG] = {};
};

SignalState state;

template <typename Visit>
void for_each_ending_signal(Visit visit) {
  for (int s : fixed_ending_signals) visit(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) visit(s);
}

void write_all(const char* bytes) {
  std::size_t left = std::strlen(bytes);
  while (left > 0) {
    ssize_t n = write(state.fd, bytes, left);
    if (n <= 0) return;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Only the terminal's foreground process group may change its modes: from anywhere
// else the change stops the process (SIGTTOU), and another job may own the terminal.
bool in_foreground() {
  pid_t group = tcgetpgrp(state.fd);
  return group != -1 && group == getpgrp();
}

// Leaves the program's screen and gives the shell its modes back, throwing away
// typed-ahead keys so that none reaches the shell.
void restore_terminal() {
  if (!state.armed || !state.on_terminal || !in_foreground()) return;
  write_all(state.leave);
  tcsetattr(state.fd, TCSADRAIN, &state.shell_modes);
  tcflush(state.fd, TCIFLUSH);
  state.on_terminal = 0;
}

void on_ending_signal(int signal_number) {
  int saved_errno = errno;
  restore_terminal();
  state.armed = 0;
  // The signal's own action now ends the process, so the shell sees why it ended
  // (status 128 + n). It is blocked until this handler returns.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  errno = saved_errno;
  raise(signal_number);
}

void on_crash_signal(int signal_number, siginfo_t* info, void*) {
  restore_terminal();
  state.armed = 0;
  sigaction(signal_number, &state.previous[signal_number], nullptr);
  // A fault of the instruction itself happens again as soon as this handler returns,
  // now with the handler before us and the real fault address; a signal sent by
  // kill or abort has to be sent again.
  if (info == nullptr || info->si_code <= 0) raise(signal_number);
}

// The terminal is given back before the stop; after it the program's next look at the
// terminal takes it again, if the program is in the foreground by then (fg), and
// leaves it alone if not (bg, or an ending signal sent with the continue).
void on_stop(int) {
  int saved_errno = errno;
  restore_terminal();
  struct sigaction stop {};
  struct sigaction ours {};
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
  state.redraw = 1;
  errno = saved_errno;
}

void on_continue(int) { state.redraw = 1; }

void install(int signal_number, struct sigaction action) {
  action.sa_mask = state.blocked_while_handling;
  action.sa_flags |= SA_RESTART;
  if (sigaction(signal_number, &action, &state.previous[signal_number]) != 0) return;
  state.ours[signal_number] = action;
  state.installed[signal_number] = true;
}

// A signal is taken only while it has its default action: one ignored by whoever
// started us stays ignored (nohup, background jobs), and one with a handler already
// (a profiler's SIGPROF) is not ours to take.
void install_if_default(int signal_number, void (*handler)(int)) {
  struct sigaction current {};
  if (sigaction(signal_number, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = handler;
  install(signal_number, action);
}

bool is_ours(const struct sigaction& current, const struct sigaction& ours) {
  if ((current.sa_flags & SA_SIGINFO) != (ours.sa_flags & SA_SIGINFO)) return false;
  if (ours.sa_flags & SA_SIGINFO) return current.sa_sigaction == ours.sa_sigaction;
  return current.sa_handler == ours.sa_handler;
}

}  // namespace

void install_terminal_signals(int tty_fd) {
  state.fd = tty_fd;
  state.armed = 0;
  state.redraw = 0;
  // One ending signal at a time, and no stop in the middle of one. SIGTTOU too: should
  // the terminal pass to another job between the look at its foreground and the
  // change of its modes, the change must not stop a handler that holds the ending
  // signals blocked.
  sigemptyset(&state.blocked_while_handling);
  for_each_ending_signal([](int s) { sigaddset(&state.blocked_while_handling, s); });
  sigaddset(&state.blocked_while_handling, SIGTSTP);
  sigaddset(&state.blocked_while_handling, SIGTTOU);

  for_each_ending_signal([](int s) { install_if_default(s, on_ending_signal); });
  for (int s : crash_signals) {
    struct sigaction action {};
    action.sa_sigaction = on_crash_signal;
    action.sa_flags = SA_SIGINFO;
    install(s, action);
  }
  install_if_default(SIGTSTP, on_stop);
  install_if_default(SIGCONT, on_continue);
}

void arm_terminal_signals(const termios& shell_modes, const termios& program_modes, const char* leave_bytes,
                          const char* enter_bytes) {
  // No ending signal or stop while the modes and bytes change, so that none comes
  // between an early arming (before the terminal library's start) and this one
  // without a terminal to restore.
  sigset_t unchanged;
  sigprocmask(SIG_BLOCK, &state.blocked_while_handling, &unchanged);
  state.armed = 0;
  state.shell_modes = shell_modes;
  state.program_modes = program_modes;
  std::strncpy(state.leave, leave_bytes, sizeof state.leave - 1);
  std::strncpy(state.enter, enter_bytes, sizeof state.enter - 1);
  state.on_terminal = 1;
  state.armed = 1;
  sigprocmask(SIG_SETMASK, &unchanged, nullptr);
}

void hold_terminal_signals(sigset_t* previous) { sigprocmask(SIG_BLOCK, &state.blocked_while_handling, previous); }

void release_terminal_signals(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }

bool terminal_is_ours() {
  if (!state.armed) return true;
  bool ours = in_foreground();
  if (!ours) {
    state.on_terminal = 0;
  } else if (!state.on_terminal) {
    tcsetattr(state.fd, TCSADRAIN, &state.program_modes);
    write_all(state.enter);
    state.on_terminal = 1;
    state.redraw = 1;
  }
  return ours;
}

bool terminal_in_foreground() { return state.armed && in_foreground(); }

bool terminal_holds_the_program() { return !state.armed || (state.on_terminal && in_foreground()); }

void remove_terminal_signals() {
  state.armed = 0;
  for (int s = 1; s < NSIG; ++s) {
    if (!state.installed[s]) continue;
    state.installed[s] = false;
    // A handler installed after ours (or the one before ours, put back by a crash)
    // stays where it is.
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) == 0 && is_ours(current, state.ours[s])) {
      sigaction(s, &state.previous[s], nullptr);
    }
  }
}

bool terminal_redraw_requested() {
  if (!state.redraw) return false;
  state.redraw = 0;
  return true;
}

}  // namespace cvx
