/*
 * Splits paths into directory and name, and follows a chain of symbolic links by hand, one lstat
 * and readlink at a time. Unlike realpath, it accepts a chain that ends in a missing name, and it
 * resolves only the last component.
 */
#include "files/link_target.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace cvx {
namespace {
// As many as the system itself follows before it gives ELOOP.
constexpr int most_links = 40;
}  // namespace

std::string directory_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // Drops the whole run of slashes: "a//b" gives "a", while "/b" has nothing before its slash and
  // gives "/".
  std::size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

std::string base_name_of(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int follow_links(const std::string& path, std::string* target) {
  std::string at = path;
  for (int links = 0; links <= most_links; ++links) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return -1;
      *target = at;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      *target = at;
      return 0;
    }
    char link[PATH_MAX];
    ssize_t n = ::readlink(at.c_str(), link, sizeof link);
    if (n < 0) return -1;
    // A full buffer may hold a cut-off target, so it is refused.
    if (static_cast<std::size_t>(n) >= sizeof link) {
      errno = ENAMETOOLONG;
      return -1;
    }
    std::string next(link, static_cast<std::size_t>(n));
    if (next.empty()) {
      errno = ENOENT;
      return -1;
    }
    if (next[0] != '/') {
      std::string directory = directory_of(at);
      // A bare name gets no "./" put before it.
      next = (at.find('/') == std::string::npos ? "" : directory + "/") + next;
    }
    at = next;
  }
  errno = ELOOP;
  return -1;
}

}  // namespace cvx
