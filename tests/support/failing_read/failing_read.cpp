// Preloaded into a run of cvx by the read-error tests: every read of the file whose
// name ends in CVX_FAIL_READ fails with EIO, as a disk with a bad sector would. The
// file still opens; only its reads fail.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "support/open_mode.h"

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

int failing_fd = -1;

bool named(const char* path) {
  const char* name = std::getenv("CVX_FAIL_READ");
  if (!name || !*name) return false;
  std::size_t length = std::strlen(path), wanted = std::strlen(name);
  return length >= wanted && std::strcmp(path + length - wanted, name) == 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static OpenFunction real_open = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "open"));
  va_list args;
  va_start(args, flags);
  mode_t mode = cvx::test::open_mode(flags, args);
  va_end(args);
  int fd = real_open(path, flags, mode);
  if (fd >= 0 && (flags & O_ACCMODE) == O_RDONLY && named(path)) failing_fd = fd;
  else if (fd == failing_fd) failing_fd = -1;  // the number was given to another file
  return fd;
}

ssize_t pread(int fd, void* into, size_t bytes, off_t offset) {
  static PreadFunction real_pread = reinterpret_cast<PreadFunction>(::dlsym(RTLD_NEXT, "pread"));
  if (fd >= 0 && fd == failing_fd) {
    errno = EIO;
    return -1;
  }
  return real_pread(fd, into, bytes, offset);
}

// The same functions under the names large-file builds call.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
ssize_t pread64(int fd, void* into, size_t bytes, off_t offset) __attribute__((alias("pread")));
}
