#include "base_files.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "failure.h"
#include "record_sizes.h"
#include "records/record_encoders.h"
#include "shell/config_record.h"

namespace mkbase {
namespace {

bool omitted(const Output& out, const char* name) {
  for (const std::string& o : out.omitted) {
    if (strcasecmp(o.c_str(), name) == 0) return true;
  }
  return false;
}

// Joins a relative path to the current directory without resolving "." or "..", so the directory
// need not exist yet.
std::string absolute(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) fail("cannot find the current directory");
  return std::string(cwd) + "/" + dir;
}

}  // namespace

uint16_t word(unsigned long value) { return static_cast<uint16_t>(value & 0xFFFF); }

// Makes each prefix in turn, parents first: "/a/b" gives an empty prefix, which is skipped, then
// "/a" and "/a/b". A prefix that already exists is accepted.
void make_directories(const std::string& path) {
  std::string so_far;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    so_far = path.substr(0, end);
    if (!so_far.empty() && ::mkdir(so_far.c_str(), 0777) != 0 && errno != EEXIST)
      fail("cannot make the directory ", so_far);
    at = end + 1;
  }
}

// Lowercases ASCII letters in the file name only, leaving the directories as given. Asking for a
// path also creates its directory.
std::string file_path(const Output& out, const std::string& subdir, const char* name) {
  std::string file = name;
  if (out.lower_case) {
    for (char& c : file) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::string dir = subdir.empty() ? out.dir : out.dir + "/" + subdir;
  make_directories(dir);
  return dir + "/" + file;
}

std::FILE* create(const Output& out, const std::string& subdir, const char* name) {
  // Tested before file_path, so an omitted file does not cause its directory to be made.
  if (omitted(out, name)) return nullptr;
  std::string path = file_path(out, subdir, name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot create ", path);
  return f;
}

void write_bytes(std::FILE* f, const void* data, std::size_t n) {
  if (f && n > 0 && std::fwrite(data, 1, n, f) != n) fail("a write failed");
}

// Buffered data may reach the disk only at fclose, so a full disk can first show up here.
void finish(std::FILE* f) {
  if (f && std::fclose(f) != 0) fail("a write failed");
}

// With dos_root, "C:\" and "a/b" give "C:\a\b\"; the root is used verbatim and must bring its own
// trailing backslash. Otherwise the result is an absolute host path ending in a slash.
std::string config_directory(const Output& out, const char* dos_root, const std::string& subdir) {
  if (dos_root) {
    std::string text = dos_root;
    if (!subdir.empty()) {
      std::string dos_sub = subdir;
      std::replace(dos_sub.begin(), dos_sub.end(), '/', '\\');
      text += dos_sub + "\\";
    }
    return text;
  }
  std::string text = absolute(out.dir);
  if (!subdir.empty()) text += "/" + subdir;
  if (text.back() != '/') text += '/';
  return text;
}

void write_config(const Output& out, const std::string& system_path, int system_count,
                  const std::string& message_base_path, int message_base_count, long size) {
  // The buffer holds at least config_bytes for the encoder, while size alone sets the file length:
  // a smaller size cuts the record short, a larger one pads it with zeros.
  std::vector<unsigned char> config(std::max<std::size_t>(config_bytes, static_cast<std::size_t>(size)), 0);
  if (message_base_path.size() > cvx::config_layout::message_base_path_room) {
    fail("the message-base directory text has room for 60 characters: ", message_base_path);
  }
  if (system_path.size() > cvx::config_layout::system_path_room) fail("the system directory text is too long");
  cvx::encode_config_paths(message_base_path, message_base_count, system_path, system_count, config.data());
  std::FILE* f = create(out, "", "CONFIG.CV");
  write_bytes(f, config.data(), static_cast<std::size_t>(size));
  finish(f);
}

// Both arrays need board_total entries, but counts may be null, which stores -1 for every board.
void write_boards(const Output& out, const std::string& subdir, const std::string* names, const int* counts) {
  std::FILE* f = create(out, subdir, "MESSAGES.CV");
  for (int i = 0; i < board_total; ++i) {
    unsigned char record[board_bytes] = {};
    cvx::encode_board_record({names[i], counts ? counts[i] : -1}, record);
    write_bytes(f, record, sizeof record);
  }
  finish(f);
}

void write_info(const Output& out, const std::string& subdir, const long* active) {
  uint16_t counts[board_total];
  // Only the low 16 bits are kept, so 70000 becomes 4464 and -1 becomes 65535.
  for (int i = 0; i < board_total; ++i) counts[i] = word(static_cast<unsigned long>(active[i]));
  unsigned char info[info_bytes] = {};
  cvx::encode_msg_info(counts, info);
  std::FILE* f = create(out, subdir, "MSGINFO.BBS");
  write_bytes(f, info, sizeof info);
  finish(f);
}

}  // namespace mkbase
