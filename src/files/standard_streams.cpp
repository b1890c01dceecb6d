#include "files/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/files_read.h"

namespace cvx {
namespace {

// Looked at before main runs: once the program has opened a file, a descriptor 1
// that was closed at the start may be that file.
const bool output_open_at_start = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;

// The system's own limit on the links one path may go through.
constexpr int most_links = 40;

// The links the system puts in /dev, taken as they are when a /dev lacks them.
struct DevLink {
  const char* path;
  const char* target;
};
const DevLink dev_links[] = {{"/dev/stdout", "/proc/self/fd/1"},
                             {"/dev/stderr", "/proc/self/fd/2"},
                             {"/dev/stdin", "/proc/self/fd/0"},
                             {"/dev/fd", "/proc/self/fd"}};

using Names = std::vector<std::string>;

// The names of a path, pushed so that the first comes off the back first. "//" and a
// trailing '/' leave an empty name, which counts as a step past what comes before it.
void push_names(const std::string& path, Names* to_walk) {
  Names names;
  std::size_t at = path.empty() || path[0] != '/' ? 0 : 1;
  for (;;) {
    std::size_t slash = path.find('/', at);
    names.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  to_walk->insert(to_walk->end(), names.rbegin(), names.rend());
}

std::string joined(const Names& names) {
  std::string path;
  for (const std::string& name : names) path.append("/").append(name);
  return path.empty() ? "/" : path;
}

// A number as /proc spells one: decimal digits without a sign or a leading zero.
bool is_proc_number(const std::string& text) {
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// This process, or one of its threads: each has the same descriptors.
bool is_own_number(const std::string& text) {
  if (!is_proc_number(text)) return false;
  long n = std::stol(text);
  if (n == ::getpid() || n == ::gettid()) return true;
  return ::access(("/proc/self/task/" + text).c_str(), F_OK) == 0;
}

// Where under /proc the names stand, for this process: its directory, its fd
// directory, a descriptor in it (whose number *fd gets), its task directory, a
// thread's directory or the thread's fd directory, and its descriptors.
enum class OwnPlace { none, directory, descriptor };
OwnPlace own_place(const Names& names, int* fd) {
  if (names.size() < 2 || names[0] != "proc" || !is_own_number(names[1])) return OwnPlace::none;
  std::size_t at = 2;
  if (names.size() > at && names[at] == "task") {
    if (names.size() == 3) return OwnPlace::directory;
    if (!is_own_number(names[3])) return OwnPlace::none;
    at = 4;
  }
  if (names.size() == at) return OwnPlace::directory;
  if (names[at] != "fd") return OwnPlace::none;
  if (names.size() == at + 1) return OwnPlace::directory;
  if (names.size() != at + 2 || !is_proc_number(names[at + 1])) return OwnPlace::none;
  *fd = std::stoi(names[at + 1]);
  return OwnPlace::descriptor;
}

// Another process's entries under /proc: its links are followed by the system to
// the files themselves, not by the text they read as.
bool is_other_process(const Names& names) {
  return names.size() >= 2 && names[0] == "proc" && is_proc_number(names[1]) && !is_own_number(names[1]);
}

bool read_link(const std::string& path, std::string* target) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
  if (n < 0 || static_cast<std::size_t>(n) == sizeof buffer) return false;
  target->assign(buffer, static_cast<std::size_t>(n));
  return true;
}

const char* missing_dev_link(const std::string& path) {
  for (const DevLink& link : dev_links) {
    if (path == link.path) return link.target;
  }
  return nullptr;
}

}  // namespace

StandardStream standard_stream_reached(const std::string& host_path, bool* itself) {
  if (itself) *itself = false;
  if (host_path.empty()) return StandardStream::none;
  Names at;  // where the walk stands: names without links, from the root
  if (host_path[0] != '/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return StandardStream::none;
    Names from_root;
    push_names(cwd, &from_root);
    for (auto name = from_root.rbegin(); name != from_root.rend(); ++name) {
      if (!name->empty()) at.push_back(*name);
    }
  }
  Names to_walk;
  push_names(host_path, &to_walk);
  int links = 0;
  while (!to_walk.empty()) {
    std::string name = std::move(to_walk.back());
    to_walk.pop_back();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!at.empty()) at.pop_back();
      continue;
    }
    // /proc/self and /proc/thread-self are this process and thread, whatever /proc
    // holds.
    if (at.size() == 1 && at[0] == "proc" && (name == "self" || name == "thread-self")) {
      at.push_back(std::to_string(::getpid()));
      if (name == "thread-self") {
        at.push_back("task");
        at.push_back(std::to_string(::gettid()));
      }
      continue;
    }
    at.push_back(std::move(name));
    int fd = -1;
    OwnPlace place = own_place(at, &fd);
    if (place == OwnPlace::descriptor) {
      if (fd != STDOUT_FILENO && fd != STDERR_FILENO) return StandardStream::none;
      if (itself) *itself = to_walk.empty();
      return fd == STDOUT_FILENO ? StandardStream::output : StandardStream::error;
    }
    if (place == OwnPlace::directory) continue;
    std::string path = joined(at);
    struct stat st;
    std::string target;
    if (::lstat(path.c_str(), &st) != 0) {
      const char* link = errno == ENOENT ? missing_dev_link(path) : nullptr;
      if (!link) return StandardStream::none;
      target = link;
    } else if (!S_ISLNK(st.st_mode)) {
      continue;
    } else if (is_other_process(at) || !read_link(path, &target)) {
      return StandardStream::none;
    }
    if (++links > most_links) return StandardStream::none;
    at.pop_back();
    if (!target.empty() && target[0] == '/') at.clear();
    push_names(target, &to_walk);
  }
  return StandardStream::none;
}

StandardStream standard_stream_named(const std::string& host_path) {
  bool itself = false;
  StandardStream stream = standard_stream_reached(host_path, &itself);
  return itself ? stream : StandardStream::none;
}

int share_standard_output(const char** reason) {
  *reason = nullptr;
  if (!output_open_at_start) {
    *reason = "standard output was not open when cvx started";
    errno = EBADF;
    return -1;
  }
  struct stat st;
  if (::fstat(STDOUT_FILENO, &st) != 0) return -1;
  if (is_file_read(st)) {
    *reason = "it is a file of the message base";
    return -1;
  }
  // A duplicate, not a new open: the shell's O_APPEND and position stay, and closing
  // the output file leaves descriptor 1 as it was.
  return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

const char* standard_stream_refusal(StandardStream stream, bool one_file_per_board) {
  if (stream == StandardStream::error) return "standard error carries cvx's own messages";
  if (stream == StandardStream::output && one_file_per_board) {
    return "standard output is one stream and cannot be one file per board";
  }
  return nullptr;
}

}  // namespace cvx
