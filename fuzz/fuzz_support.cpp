/*
 * Gives fuzz targets a scratch directory and a checked way to run the program. The directory is
 * made on the first call of sandbox, its path is kept for the whole process, and an exit handler
 * deletes the tree. run_cvx puts the headless host in a known state, records video memory and the
 * cursor, runs the program and compares; a difference ends in fail, which does not return.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "export/criteria.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "program/program.h"

namespace cvx::fuzz {
namespace {

std::string sandbox_path;

// Works depth first, since rmdir takes only an empty directory. lstat does not follow a symbolic
// link, so a link is itself unlinked and its target stays.
void remove_tree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = ::opendir(path.c_str())) {
      while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        remove_tree(path + "/" + entry->d_name);
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
    return;
  }
  ::unlink(path.c_str());
}

void remove_sandbox() {
  if (!sandbox_path.empty()) remove_tree(sandbox_path);
}

}  // namespace

const std::string& sandbox() {
  if (sandbox_path.empty()) {
    struct stat st;
    std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/cvx-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern is a real path only after
    // this call.
    if (!::mkdtemp(pattern.data())) fail("cannot make the scratch directory");
    sandbox_path = pattern;
    std::atexit(remove_sandbox);
  }
  return sandbox_path;
}

bool write_bytes(const std::string& path, const void* data, std::size_t n) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = n == 0 || ::write(fd, data, n) == static_cast<ssize_t>(n);
  // close comes first in the condition, so the descriptor is released even when the write failed
  // or was short.
  return ::close(fd) == 0 && ok;
}

std::string read_bytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  std::string bytes;
  char chunk[65536];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

std::string concatenated_files(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (struct dirent* entry = ::readdir(d)) {
      struct stat st;
      std::string path = dir + "/" + entry->d_name;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(entry->d_name);
    }
    ::closedir(d);
  }
  // readdir promises no order; sorting makes the result depend on names and contents alone.
  std::sort(names.begin(), names.end());
  std::string bytes;
  for (const std::string& name : names) bytes += read_bytes(dir + "/" + name);
  return bytes;
}

void empty_directory(const std::string& dir, const char* const* keep, int keep_count) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::string doomed;  // names gathered first: removing while reading skips entries
  while (struct dirent* entry = ::readdir(d)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    bool kept = false;
    for (int i = 0; i < keep_count && !kept; ++i) kept = std::strcmp(name, keep[i]) == 0;
    if (!kept) doomed.append(name).push_back('\0');
  }
  ::closedir(d);
  // Each name ends in a NUL: for A and BC doomed is 5 bytes, and at goes 0, 2, 5 and stops.
  for (std::size_t at = 0; at < doomed.size(); at += std::strlen(doomed.c_str() + at) + 1) {
    remove_tree(dir + "/" + (doomed.c_str() + at));
  }
}

void fail(const char* what) {
  std::fprintf(stderr, "cvx fuzz: %s\n", what);
  std::abort();
}

int run_cvx(int argc, const char* const* argv, const RunSetup& setup) {
  headless_reset();
  headless_set_transcript_stream(nullptr);
  pc_set_text_mode(setup.columns, setup.rows);
  reset_export_criteria();
  uint8_t* video = video_memory();
  // i * 31 alone repeats every 256 bytes; i / 512 makes byte 0 hold 0 but byte 512 hold 1, so
  // contents moved by 512 bytes are noticed.
  for (std::size_t i = 0; i < video_memory_size; ++i) video[i] = static_cast<uint8_t>(i * 31 + i / 512);
  static uint8_t before[video_memory_size];
  std::memcpy(before, video, video_memory_size);
  // Read after the mode is set, so that the comparison covers the run alone.
  uint16_t cursor = bda_get16(bda::cursor_pos);
  uint16_t shape = bda_get16(bda::cursor_shape);
  if (setup.key != 0) headless_type_key(setup.key, setup.key_after_ticks);
  fail_allocation_number(setup.failing_allocation);

  int status = run_program(argc, argv);
  if (std::memcmp(before, video, video_memory_size) != 0) fail("the screen or video memory was not left as it was");
  if (bda_get16(bda::cursor_pos) != cursor || bda_get16(bda::cursor_shape) != shape) {
    fail("the cursor was not left as it was");
  }
  return status;
}

}  // namespace cvx::fuzz
