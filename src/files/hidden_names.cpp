/*
 * Builds the hidden names and clears away those of dead runs: hidden_prefix gives the shared front
 * part, and process_of reads back the number that hidden_name_beside appended, so the two must
 * keep one format.
 */
#include "files/hidden_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files/link_target.h"
#include "platform/ascii.h"

namespace cvx {
namespace {

const char tail_mark[] = ".cvx-";

std::string hidden_prefix(const std::string& path) { return "." + base_name_of(path) + tail_mark; }

// The process number a hidden name ends in, or 0 when it is not one of these.
pid_t process_of(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  long pid = 0;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    // The bound is tested before another digit is added, so nine digits at most pass: 99999999 may
    // become 999999999, which fits pid_t.
    if (!is_ascii_digit(name[i]) || pid > 99999999) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return static_cast<pid_t>(pid);
}

// Signal 0 sends nothing; EPERM means a process is there but belongs to another user.
bool still_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string hidden_name_beside(const std::string& path, pid_t pid) {
  std::string directory = path.find('/') == std::string::npos ? "" : directory_of(path);
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory + hidden_prefix(path) + std::to_string(pid);
}

std::string hidden_name_beside(const std::string& path) { return hidden_name_beside(path, ::getpid()); }

int remove_leftovers_beside(const std::string& path) {
  std::string prefix = hidden_prefix(path);
  DIR* directory = ::opendir(directory_of(path).c_str());
  if (!directory) return 0;
  int removed = 0;
  while (dirent* entry = ::readdir(directory)) {
    pid_t pid = process_of(entry->d_name, prefix);
    // Zero must not reach kill, where it means the caller's own process group.
    if (pid <= 0 || pid == ::getpid() || still_runs(pid)) continue;
    if (::unlinkat(::dirfd(directory), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(directory);
  return removed;
}

}  // namespace cvx
