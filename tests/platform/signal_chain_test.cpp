// A handler put in front of what was there: it runs first and hands the signal on,
// an ignored signal is left ignored, and what was there comes back whole; the ending
// signals held off for a few steps.
#include "platform/signal_chain.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

namespace cvx {
namespace {

std::string order;
SignalChain chain;

void earlier(int) { order += "earlier "; }
void ours(int signal_number) {
  order += "ours ";
  pass_signal_on(&chain, signal_number);
}

using SignalHandler = void (*)(int);

// A handler set for the test, and the one before it put back after.
struct Handler {
  int signal_number;
  struct sigaction old;
  Handler(int s, SignalHandler handler) : signal_number(s) {
    struct sigaction set {};
    set.sa_handler = handler;
    sigaction(s, &set, &old);
  }
  ~Handler() { sigaction(signal_number, &old, nullptr); }
  SignalHandler now() const {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    return current.sa_handler;
  }
};

TEST(SignalChain, OursRunsFirstThenWhatWasThereTakesTheSignal) {
  Handler usr1(SIGUSR1, earlier);
  Handler usr2(SIGUSR2, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  const int signals[] = {SIGUSR1, SIGUSR2};
  chain_signals(&chain, signals, ours, none, SA_RESTART);
  EXPECT_EQ(usr1.now(), &ours);
  EXPECT_EQ(usr2.now(), SIG_IGN);  // nohup's signal ends nothing: left to be ignored

  order.clear();
  raise(SIGUSR1);
  EXPECT_EQ(order, "ours earlier ");
  EXPECT_EQ(usr1.now(), &earlier);  // passed on: ours is out of the chain

  chain_signals(&chain, signals, ours, none, SA_RESTART);
  unchain_signals(&chain);
  EXPECT_EQ(usr1.now(), &earlier);
  order.clear();
  raise(SIGUSR1);
  EXPECT_EQ(order, "earlier ");
}

// A signal that comes while they are held is taken once the steps are done.
TEST(SignalChain, ASignalWhileTheyAreHeldWaitsForTheEndOfTheSteps) {
  Handler usr1(SIGUSR1, earlier);
  order.clear();
  {
    EndingSignalsHeld held;
    raise(SIGUSR1);
    order += "steps ";
  }
  EXPECT_EQ(order, "steps earlier ");
}

}  // namespace
}  // namespace cvx
