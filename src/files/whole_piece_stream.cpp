#include "files/whole_piece_stream.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

#include "platform/signal_chain.h"

namespace cvx {
namespace {

constexpr int64_t ns_per_ms = 1000 * 1000;
constexpr int64_t stalled_ns = stalled_reader_ms * ns_per_ms;

// Where the writing stands, for the handler: between pieces a signal ends the run at
// once; while a piece is written it waits; while the reader is waited on it waits only
// as long as the reader has not stalled.
enum Phase { between_pieces, writing, waiting };

std::atomic<int> phase{between_pieces};
std::atomic<int> held_signal{0};        // the signal that waits for the piece
std::atomic<bool> ending{false};        // the handler has passed a signal on
std::atomic<int64_t> waiting_since{0};  // when the present wait for the reader began
int held_fd = -1;
SignalChain chain;
sigset_t ending_set;

static_assert(std::atomic<int64_t>::is_always_lock_free, "read in a signal handler");

int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 * ns_per_ms + t.tv_nsec;
}

void on_ending_signal(int signal_number) {
  int error = errno;
  int now = phase.load();
  bool at_once = now == between_pieces || held_signal.load() != 0 ||
                 (now == waiting && now_ns() - waiting_since.load() >= stalled_ns);
  if (!at_once) {
    held_signal = signal_number;
    errno = error;
    return;
  }
  unchain_signals(&chain);
  ending = true;
  // Taken by what was there before as soon as it is let in: when this handler
  // returns, or, inside the wait for the reader, once the wait hands the mask back.
  raise(signal_number);
  errno = error;
}

// Lets in what the handler passed on, or (a signal number) raises it first: what
// was there before takes it, which ends the run. Should that handler return, the
// piece goes on with the signals held again.
void let_it_end(int signal_number, const sigset_t& open_mask) {
  if (signal_number != 0) {
    unchain_signals(&chain);
    raise(signal_number);
  }
  sigprocmask(SIG_SETMASK, &open_mask, nullptr);
  sigprocmask(SIG_BLOCK, &ending_set, nullptr);
  held_signal = 0;
  ending = false;
}

// Waits, the signals let in, until the reader makes room: true then, false when the
// wait failed (errno set). A held signal gives the reader stalled_reader_ms from the
// wait's start; after that the run ends.
bool wait_for_room(int fd, const sigset_t& open_mask) {
  pollfd room{fd, POLLOUT, 0};
  waiting_since = now_ns();
  phase = waiting;
  for (;;) {
    timespec limit{};
    timespec* timeout = nullptr;
    if (int held = held_signal.load()) {
      int64_t left = waiting_since.load() + stalled_ns - now_ns();
      if (left <= 0) {
        let_it_end(held, open_mask);
        continue;
      }
      limit.tv_sec = static_cast<time_t>(left / (1000 * ns_per_ms));
      limit.tv_nsec = static_cast<long>(left % (1000 * ns_per_ms));
      timeout = &limit;
    }
    int ready = ppoll(&room, 1, timeout, &open_mask);
    if (ending) let_it_end(0, open_mask);
    if (ready > 0) break;
    if (ready < 0 && errno != EINTR) return false;
  }
  phase = writing;
  return true;
}

}  // namespace

void hold_signals_for_pieces(int fd) {
  held_fd = fd;
  held_signal = 0;
  ending = false;
  phase = between_pieces;
  sigemptyset(&ending_set);
  for (int s : ending_signals) sigaddset(&ending_set, s);
  sigset_t none;
  sigemptyset(&none);
  // No SA_RESTART: a write that sleeps is cut short by a signal, so that the wait
  // for the reader, which can be ended, takes over.
  chain_signals(&chain, ending_signals, on_ending_signal, none, 0);
}

void end_held_signals(int fd) {
  if (held_fd != fd) return;
  held_fd = -1;
  unchain_signals(&chain);
}

bool write_whole_piece(int fd, const char* bytes, std::size_t n) {
  sigset_t open_mask;
  sigprocmask(SIG_BLOCK, &ending_set, &open_mask);
  phase = writing;
  bool written = true;
  int error = 0;
  while (n > 0) {
    // No more than a pipe takes at once, and only once it has room: such a write
    // never sleeps, and the signals are held around it.
    pollfd room{fd, POLLOUT, 0};
    timespec now{};
    int ready = ppoll(&room, 1, &now, nullptr);
    if (ready == 0 && !wait_for_room(fd, open_mask)) {
      written = false;
      error = errno;
      break;
    }
    std::size_t take = n < PIPE_BUF ? n : PIPE_BUF;
    // Let in around the write itself, which can still sleep (a terminal that is not
    // read, another writer on the same pipe), so that a signal cuts it short.
    sigprocmask(SIG_SETMASK, &open_mask, nullptr);
    ssize_t put = ::write(fd, bytes, take);
    error = errno;
    sigprocmask(SIG_BLOCK, &ending_set, nullptr);
    if (put < 0) {
      if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) continue;
      written = false;
      break;
    }
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  phase = between_pieces;
  if (int held = held_signal.exchange(0)) let_it_end(held, open_mask);
  sigprocmask(SIG_SETMASK, &open_mask, nullptr);
  errno = error;
  return written;
}

}  // namespace cvx
