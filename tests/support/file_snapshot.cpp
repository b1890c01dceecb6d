/*
 * Records a directory's regular files with their contents and metadata, then compares two such
 * records by file name. Take one snapshot before a run and one after it; the comparison walks the
 * earlier list, so only files in that list can be reported.
 */
#include "support/file_snapshot.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "support/temp_files.h"

namespace cvx::test {

std::vector<FileSnapshot> snapshot_files(const std::string& dir) {
  std::vector<FileSnapshot> files;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return files;
  while (struct dirent* entry = ::readdir(d)) {
    std::string path = dir + "/" + entry->d_name;
    struct stat st;
    // lstat does not follow links, so a symbolic link is passed over even when it points to a
    // regular file; subdirectories drop out here too.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    FileSnapshot f;
    f.name = entry->d_name;
    f.exists = true;
    f.bytes = read_file(path);
    f.size = static_cast<long long>(st.st_size);
    f.mode = static_cast<unsigned>(st.st_mode);
    f.modified_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    f.changed_ns = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    files.push_back(f);
  }
  ::closedir(d);
  // readdir gives no particular order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end(), [](const FileSnapshot& a, const FileSnapshot& b) { return a.name < b.name; });
  return files;
}

std::string snapshot_difference(const std::vector<FileSnapshot>& before, const std::vector<FileSnapshot>& after) {
  std::string difference;
  for (const FileSnapshot& a : before) {
    auto it = std::find_if(after.begin(), after.end(), [&](const FileSnapshot& b) { return b.name == a.name; });
    if (it == after.end()) {
      difference += a.name + ": gone; ";
      continue;
    }
    const FileSnapshot& b = *it;
    if (a.bytes != b.bytes || a.size != b.size) difference += a.name + ": bytes changed; ";
    if (a.mode != b.mode) difference += a.name + ": mode changed; ";
    if (a.modified_ns != b.modified_ns) difference += a.name + ": modification time changed; ";
    // Catches a rewrite with the same bytes whose modification time was put back, since that still
    // moves the change time.
    if (a.changed_ns != b.changed_ns) difference += a.name + ": change time changed; ";
  }
  return difference;
}

}  // namespace cvx::test
