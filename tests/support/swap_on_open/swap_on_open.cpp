// Preloaded into a run of cvx by the output-protection tests to play the race that
// the check after opening closes: when the run opens CVX_SWAP_NAME for writing, that
// name is first made a hard link to CVX_SWAP_TARGET (a BBS file), as another process
// could do between the run's look at the name and its open.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "support/open_mode.h"

namespace {

using OpenFunction = int (*)(const char*, int, ...);

void swap_if_named(const char* path, int flags) {
  const char* name = std::getenv("CVX_SWAP_NAME");
  const char* target = std::getenv("CVX_SWAP_TARGET");
  if (!name || !target || (flags & O_ACCMODE) == O_RDONLY || std::strcmp(path, name) != 0) return;
  ::unlink(path);
  if (::link(target, path) != 0) return;
  ::unsetenv("CVX_SWAP_NAME");  // once
}

int call(const char* path, int flags, mode_t mode) {
  static OpenFunction real_open = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "open"));
  swap_if_named(path, flags);
  return real_open(path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  mode_t mode = cvx::test::open_mode(flags, args);
  va_end(args);
  return call(path, flags, mode);
}

// The same function under the name large-file builds call.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));
}
