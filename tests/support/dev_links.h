// Whether /dev holds the system's own links to a process's descriptors (/dev/stdout,
// /dev/stderr, /dev/fd into /proc) and its terminal device. A test that names
// something under /dev checks first: through those a name taken wrongly only reopens
// a file the test set up, and can never create one in /dev.
#pragma once
#include <sys/stat.h>

namespace cvx::test {

inline bool dev_links_present() {
  for (const char* name : {"/dev/stdout", "/dev/stderr", "/dev/fd"}) {
    struct stat st {};
    if (::lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  }
  struct stat tty {};
  return ::lstat("/dev/tty", &tty) == 0 && S_ISCHR(tty.st_mode);
}

}  // namespace cvx::test

#define CVX_NEED_DEV_LINKS() \
  if (!::cvx::test::dev_links_present()) GTEST_SKIP() << "/dev lacks the system's links to the descriptors"
