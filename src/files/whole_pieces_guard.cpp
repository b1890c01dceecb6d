/*
 * Keeps one descriptor and a pointer to its caller's byte count in globals, so that the handler
 * can truncate the file to that count before passing the signal on.
 */
#include "files/whole_pieces_guard.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signal_chain.h"

namespace cvx {
namespace {

volatile sig_atomic_t guarded_fd = -1;
const uint64_t* volatile guarded_written = nullptr;
SignalChain chain;

void on_ending_signal(int signal_number) {
  int fd = guarded_fd;
  if (fd >= 0 && guarded_written) {
    int error = errno;
    if (::ftruncate(fd, static_cast<off_t>(*guarded_written)) != 0) errno = error;
  }
  pass_signal_on(&chain, signal_number);
}

}  // namespace

void guard_whole_pieces(int fd, const uint64_t* written) {
  guarded_written = written;
  // Set after the count, so a handler that sees this descriptor finds its count too.
  guarded_fd = fd;
  sigset_t none;
  sigemptyset(&none);
  chain_signals(&chain, ending_signals, on_ending_signal, none, SA_RESTART);
}

void end_whole_pieces_guard(int fd) {
  if (guarded_fd != fd) return;
  guarded_fd = -1;
  guarded_written = nullptr;
  unchain_signals(&chain);
}

}  // namespace cvx
