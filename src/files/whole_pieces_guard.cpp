#include "files/whole_pieces_guard.h"

#include <signal.h>
#include <unistd.h>
#include <cerrno>

#include "files/ending_signals.h"

namespace cvx {
namespace {

volatile sig_atomic_t guarded_fd = -1;
const uint64_t* volatile guarded_written = nullptr;
struct sigaction before[NSIG];
bool installed[NSIG];

void on_ending_signal(int signal_number) {
  int fd = guarded_fd;
  if (fd >= 0 && guarded_written) {
    int error = errno;
    if (::ftruncate(fd, static_cast<off_t>(*guarded_written)) != 0) errno = error;
  }
  // On to whatever was there before: it runs as soon as this handler returns.
  sigaction(signal_number, &before[signal_number], nullptr);
  installed[signal_number] = false;
  raise(signal_number);
}

}  // namespace

void guard_whole_pieces(int fd, const uint64_t* written) {
  guarded_written = written;
  guarded_fd = fd;
  for (int s : ending_signals) {
    if (installed[s]) continue;
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) != 0) continue;
    // An ignored signal (nohup) ends nothing.
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
    struct sigaction ours {};
    ours.sa_handler = on_ending_signal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    if (sigaction(s, &ours, &before[s]) == 0) installed[s] = true;
  }
}

void end_whole_pieces_guard(int fd) {
  if (guarded_fd != fd) return;
  guarded_fd = -1;
  guarded_written = nullptr;
  for (int s : ending_signals) {
    if (!installed[s]) continue;
    sigaction(s, &before[s], nullptr);
    installed[s] = false;
  }
}

}  // namespace cvx
