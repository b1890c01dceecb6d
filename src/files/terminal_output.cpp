#include "files/terminal_output.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "files/dos_path.h"

namespace cvx {
namespace {

// /dev/tty: the controlling terminal of whoever opens it.
const dev_t any_controlling_terminal = makedev(5, 0);

// The device of this process's controlling terminal from /proc (the seventh field of
// its stat line, after the program's name in parentheses); 0 when it has none.
dev_t controlling_terminal() {
  std::FILE* stat_file = std::fopen("/proc/self/stat", "r");
  if (!stat_file) return 0;
  char line[1024];
  bool read = std::fgets(line, sizeof line, stat_file) != nullptr;
  std::fclose(stat_file);
  const char* after_name = read ? std::strrchr(line, ')') : nullptr;
  char state = 0;
  int parent = 0, group = 0, session = 0;
  unsigned long tty = 0;
  if (!after_name || std::sscanf(after_name + 1, " %c %d %d %d %lu", &state, &parent, &group, &session, &tty) != 5) {
    return 0;
  }
  return makedev((tty >> 8) & 0xFFF, (tty & 0xFF) | ((tty >> 12) & 0xFFF00));
}

}  // namespace

bool out_name_is_terminal(const char* dos_path, int fd) {
  struct stat terminal, named;
  if (::fstat(fd, &terminal) != 0 || !S_ISCHR(terminal.st_mode)) return false;
  std::string path;
  if (resolve_dos_path(dos_path, PathUse::write, &path) != path_resolved) return false;
  if (::stat(path.c_str(), &named) != 0 || !S_ISCHR(named.st_mode)) return false;
  if (named.st_rdev == terminal.st_rdev) return true;
  return named.st_rdev == any_controlling_terminal && controlling_terminal() == terminal.st_rdev;
}

}  // namespace cvx
