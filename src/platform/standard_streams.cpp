#include "platform/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files_read.h"

namespace cvx {
namespace {

// Looked at before main runs: once the program has opened a file, a descriptor 1
// that was closed at the start may be that file.
const bool output_open_at_start = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;

const char* const output_names[] = {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"};
const char* const error_names[] = {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2"};

bool is_one_of(const std::string& path, const char* const (&names)[3]) {
  for (const char* name : names) {
    if (path == name) return true;
  }
  return false;
}

}  // namespace

StandardStream standard_stream_named(const std::string& host_path) {
  if (is_one_of(host_path, output_names)) return StandardStream::output;
  if (is_one_of(host_path, error_names)) return StandardStream::error;
  return StandardStream::none;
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
