#include "platform/files_read.h"

#include <algorithm>
#include <vector>

namespace cvx {
namespace {

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// A handful per run: the configuration and the five BBS files. Constant-initialised,
// so it is ready before any static constructor could reach it.
constinit std::vector<FileIdentity> files_read;

}  // namespace

void remember_file_read(const struct stat& status) {
  FileIdentity identity{status.st_dev, status.st_ino};
  if (std::find(files_read.begin(), files_read.end(), identity) == files_read.end()) files_read.push_back(identity);
}

bool is_file_read(const struct stat& status) {
  FileIdentity identity{status.st_dev, status.st_ino};
  return std::find(files_read.begin(), files_read.end(), identity) != files_read.end();
}

void forget_files_read() { files_read.clear(); }

}  // namespace cvx
