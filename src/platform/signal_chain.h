// A handler put in front of whatever handles the signals that end a run, for as long
// as something must be done before the run ends (a file cut back, a name removed),
// and what was there before given back or handed the signal on.
#pragma once
#include <csignal>
#include <span>

namespace cvx {

// The signals whose default ends the process and that a run may be sent (a shell's
// kill, Ctrl-C, a terminal hung up, a timer, a user's).
inline constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};

// The ending signals held off for the life of the record, so that a handler never
// comes between steps that belong together (a rename and the forgetting of the line
// that says it was not made); one that came meanwhile is taken at its end.
struct EndingSignalsHeld {
  sigset_t before;
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// Filled by chain_signals; read in the handler.
struct SignalChain {
  struct sigaction before[NSIG];
  volatile sig_atomic_t installed[NSIG];
};

// `handler` in front of each of the signals that is not ignored (an ignored one,
// nohup's, ends nothing) and not in the chain already, with `mask` blocked while it
// runs and `flags` (SA_RESTART, or 0 for a write that a signal cuts short).
void chain_signals(SignalChain* chain, std::span<const int> signals, void (*handler)(int), const sigset_t& mask,
                   int flags);
// Every signal of the chain back to what was there before; async-signal-safe.
void unchain_signals(SignalChain* chain);
// In the chain's handler: this signal back to what was there before, and raised
// again, for that to take as soon as the handler returns.
void pass_signal_on(SignalChain* chain, int signal_number);

}  // namespace cvx
