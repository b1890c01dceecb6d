#include "platform/way_out_names.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/signal_chain.h"

namespace cvx {
namespace {

constexpr std::size_t line_room = 1024;

// Filled with the ending signals held, so that a handler never sees half a slot.
struct Slot {
  volatile sig_atomic_t used;
  char path[PATH_MAX];
  char line[line_room];
};
Slot slots[way_out_slots];
SignalChain chain;
bool installed = false;

void say(const char* line) {
  std::size_t n = std::strlen(line);
  while (n > 0) {
    ssize_t put = ::write(STDERR_FILENO, line, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    line += put;
    n -= static_cast<std::size_t>(put);
  }
}

void on_ending_signal(int signal_number) {
  int error = errno;
  remove_way_out_names();
  errno = error;
  // On to whatever was there before: it runs as soon as this handler returns.
  pass_signal_on(&chain, signal_number);
}

// Once for the run: a handler with nothing noted passes the signal on unchanged.
void install_handlers() {
  if (installed) return;
  installed = true;
  sigset_t others;
  sigemptyset(&others);
  for (int s : ending_signals) sigaddset(&others, s);
  chain_signals(&chain, ending_signals, on_ending_signal, others, SA_RESTART);
}

bool copy_into(char* to, std::size_t room, const char* from) {
  std::size_t n = from ? std::strlen(from) : 0;
  if (n >= room) return false;
  if (n > 0) std::memcpy(to, from, n);
  to[n] = '\0';
  return true;
}

}  // namespace

int remove_on_way_out(const char* path, const char* line) {
  install_handlers();
  EndingSignalsHeld held;
  for (int i = 0; i < way_out_slots; ++i) {
    Slot& slot = slots[i];
    if (slot.used) continue;
    if (!copy_into(slot.path, sizeof slot.path, path)) return -1;
    if (!copy_into(slot.line, sizeof slot.line, line)) slot.line[0] = '\0';
    slot.used = 1;
    return i;
  }
  return -1;
}

void set_way_out_path(int slot, const char* path) {
  if (slot < 0 || slot >= way_out_slots) return;
  EndingSignalsHeld held;
  if (!copy_into(slots[slot].path, sizeof slots[slot].path, path)) slots[slot].path[0] = '\0';
}

void forget_on_way_out(int slot) {
  if (slot < 0 || slot >= way_out_slots) return;
  EndingSignalsHeld held;
  slots[slot].used = 0;
}

void remove_way_out_names() {
  for (Slot& slot : slots) {
    if (!slot.used) continue;
    if (slot.path[0]) ::unlink(slot.path);
    if (slot.line[0]) say(slot.line);
    slot.used = 0;
  }
}

}  // namespace cvx
