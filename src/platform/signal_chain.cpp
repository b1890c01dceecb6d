/*
 * Saves each signal's earlier action in the chain and marks it installed, so that it can be put
 * back later.
 */
#include "platform/signal_chain.h"

namespace cvx {

EndingSignalsHeld::EndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int s : ending_signals) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &before);
}

// The whole earlier mask returns, so a hold nested in another leaves the signals blocked until the
// outer one ends.
EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }

void chain_signals(SignalChain* chain, std::span<const int> signals, void (*handler)(int), const sigset_t& mask,
                   int flags) {
  for (int s : signals) {
    // Chained twice, before would hold our own handler, and passing on would come back to it.
    if (chain->installed[s]) continue;
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) != 0) continue;
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction ours {};
    ours.sa_handler = handler;
    ours.sa_mask = mask;
    ours.sa_flags = flags;
    if (sigaction(s, &ours, &chain->before[s]) == 0) chain->installed[s] = 1;
  }
}

void unchain_signals(SignalChain* chain) {
  for (int s = 1; s < NSIG; ++s) {
    if (!chain->installed[s]) continue;
    sigaction(s, &chain->before[s], nullptr);
    chain->installed[s] = 0;
  }
}

void pass_signal_on(SignalChain* chain, int signal_number) {
  // Put back before the raise, or this handler would take the signal again.
  sigaction(signal_number, &chain->before[signal_number], nullptr);
  chain->installed[signal_number] = 0;
  raise(signal_number);
}

}  // namespace cvx
