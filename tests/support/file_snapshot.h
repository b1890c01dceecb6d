// The files of a directory as they stand (bytes, size, mode, modification and change
// times), to show that a run left them exactly as it found them.
#pragma once
#include <string>
#include <vector>

namespace cvx::test {

struct FileSnapshot {
  std::string name;
  bool exists = false;
  std::string bytes;
  long long size = 0;
  unsigned mode = 0;
  long long modified_ns = 0;
  long long changed_ns = 0;
};

// Every regular file of the directory (not below it), sorted by name.
std::vector<FileSnapshot> snapshot_files(const std::string& dir);
// "" when every file of `before` is still there exactly as it was (files added since
// are not looked at); otherwise what differs, for a failure message.
std::string snapshot_difference(const std::vector<FileSnapshot>& before, const std::vector<FileSnapshot>& after);

}  // namespace cvx::test
