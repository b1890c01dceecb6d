#include "platform/files_read.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace cvx {
namespace {

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// A handful per run: the configuration and the five BBS files.
std::vector<FileIdentity> files_read;

bool identity_of(int fd, FileIdentity* identity) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  *identity = {st.st_dev, st.st_ino};
  return true;
}

}  // namespace

void remember_file_read(int fd) {
  FileIdentity identity;
  if (!identity_of(fd, &identity)) return;
  if (std::find(files_read.begin(), files_read.end(), identity) == files_read.end()) files_read.push_back(identity);
}

bool is_file_read(int fd) {
  FileIdentity identity;
  // A file that cannot be told apart is never risked.
  if (!identity_of(fd, &identity)) return true;
  return std::find(files_read.begin(), files_read.end(), identity) != files_read.end();
}

void forget_files_read() { files_read.clear(); }

}  // namespace cvx
