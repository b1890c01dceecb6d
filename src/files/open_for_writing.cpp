#include "files/open_for_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/pc.h"

namespace cvx {
namespace {

constexpr long retry_interval_ns = 10 * 1000 * 1000;
constexpr uint8_t esc = 27;

bool is_fifo(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

// Takes every waiting key; true when one of them was Esc.
bool esc_pressed() {
  bool esc_seen = false;
  uint16_t entry = 0;
  while (keyboard_check(&entry)) {
    if ((keyboard_read() & 0xFF) == esc) esc_seen = true;
  }
  return esc_seen;
}

}  // namespace

int open_for_writing(const char* host_path, int flags) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(fifo_reader_wait_ms);
  for (;;) {
    // Without O_NONBLOCK, opening a FIFO that nobody reads would wait for a reader
    // for ever, deaf to the keyboard.
    int fd = ::open(host_path, flags | O_NONBLOCK, 0666);
    if (fd >= 0) {
      // F_SETFL takes only the status flags from these (the access mode and the
      // creation flags are not changed by it), so the caller's own flags clear
      // O_NONBLOCK without asking what is set.
      if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) return fd;
      int saved_errno = errno;
      ::close(fd);
      errno = saved_errno;
      return -1;
    }
    if (errno == EINTR) continue;
    // ENXIO is also what a socket gives; only a FIFO can get a reader.
    if (errno != ENXIO || !is_fifo(host_path)) return -1;
    if (esc_pressed() || std::chrono::steady_clock::now() >= deadline) {
      errno = ENXIO;
      return fifo_without_reader;
    }
    timespec pause{0, retry_interval_ns};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace cvx
