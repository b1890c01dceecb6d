/*
 * Gives tests scratch directories, whole-file access and temporary environment changes, each
 * undone by a destructor where it has to be. TempDir creates its directory on construction and
 * hands its path to remove_tree at the end. The file helpers don't report failures as errors: a
 * failed open reads as a marker text or writes nothing.
 */
#include "support/temp_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace cvx::test {
namespace {

void remove_tree(const std::string& path) {
  if (DIR* dir = ::opendir(path.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      std::string child = path + "/" + name;
      struct stat st;
      // lstat looks at a symbolic link itself, so a link to a directory is unlinked and the tree
      // it points to stays untouched.
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) remove_tree(child);
      else ::unlink(child.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/cvx-test-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy. When it
  // fails, path stays empty and the destructor removes nothing.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data())) path = name.data();
}

TempDir::~TempDir() {
  if (!path.empty()) remove_tree(path);
}

std::string read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string bytes;
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
  std::fclose(f);
  return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void make_dir(const std::string& path) { ::mkdir(path.c_str(), 0777); }

std::string list_dir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir returns names in no fixed order; sorting lets a test compare the joined text, such as
  // "A.TXT B.TXT". A directory that can't be opened gives an empty string.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

ScopedEnv::ScopedEnv(const char* variable, const char* value) : name(variable) {
  if (const char* was = std::getenv(variable)) {
    had = true;
    // Copied before the change below, since setenv or unsetenv may invalidate the pointer from
    // getenv.
    old = was;
  }
  if (value) ::setenv(variable, value, 1);
  else ::unsetenv(variable);
}

ScopedEnv::~ScopedEnv() {
  if (had) ::setenv(name.c_str(), old.c_str(), 1);
  else ::unsetenv(name.c_str());
}

}  // namespace cvx::test
