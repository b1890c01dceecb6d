// Scratch directories and whole-file reads and writes for tests that touch the disk.
#pragma once
#include <string>

namespace cvx::test {

// A fresh empty directory under the system's temporary directory, removed with
// everything in it when the record goes.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// The whole file, or "<missing>" when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
void make_dir(const std::string& path);
// The names in a directory, sorted.
std::string list_dir(const std::string& path);

// Sets or (value nullptr) removes an environment variable for the life of the record.
struct ScopedEnv {
  std::string name;
  bool had = false;
  std::string old;
  ScopedEnv(const char* variable, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
};

}  // namespace cvx::test
