// export_floor: the least any export of a message base can cost. It reads the base's
// files once, front to back, and writes a given number of bytes to one output file,
// both through 64 KiB buffers, with no formatting at all.
//
//   export_floor BASE_DIR OUTPUT_FILE OUTPUT_BYTES
//   export_floor --pattern BASE_DIR OUTPUT_FILE OUTPUT_BYTES
//   export_floor --pattern-small BASE_DIR OUTPUT_FILE OUTPUT_BYTES
//   export_floor --maildir PATTERN_MAILDIR NEW_MAILDIR
//
// With --pattern it makes the single-file export's reads and writes instead, and
// nothing else: for every board with messages one read of its board record and the
// index read again from its start (in reads of 96 KiB) up to the board's last live
// entry; for every message one read of its header and one of its text blocks (2 KiB
// at most per read); the output written 16 KiB at a time as the messages go by. What
// the export costs beyond this is its own work. --pattern-small reads as the stream
// buffers that the configuration gives would: the index 768 bytes at a time, a whole
// 748-byte buffer per header and a whole 2 KiB buffer per text read.
//
// --maildir writes a maildir export's files and nothing else: every file of the
// pattern's new (a maildir a cvx run made) read back and written under its name into
// the new maildir's tmp, one syncfs, each linked into new and removed from tmp, then
// new and tmp fsynced, as cvx makes them durable.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::size_t chunk_bytes = 64 * 1024;
unsigned char chunk[chunk_bytes];

const char* const base_files[] = {"MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};

bool write_all(int fd, const unsigned char* data, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Writes what the output still owes, at most one chunk of it.
bool write_some(int fd, unsigned long long* owed) {
  std::size_t n = *owed < chunk_bytes ? static_cast<std::size_t>(*owed) : chunk_bytes;
  if (n == 0) return true;
  *owed -= n;
  return write_all(fd, chunk, n);
}

ssize_t read_at(int fd, void* into, std::size_t n, off_t offset) {
  for (;;) {
    ssize_t got = ::pread(fd, into, n, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

int open_in(const std::string& dir, const char* name) {
  std::string path = dir + "/" + name;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::perror(path.c_str());
  return fd;
}

unsigned get16(const unsigned char* p) { return static_cast<unsigned>(p[0] | p[1] << 8); }

// Read sizes: the index buffer, a header read, whether text reads fill the whole text
// buffer (2 KiB) or stop at the message's last block.
struct Pattern {
  std::size_t index_buffer;
  std::size_t header_read;
  bool whole_text_buffer;
};

int run_pattern(const std::string& dir, const char* output, unsigned long long output_bytes, Pattern pattern) {
  int boards = open_in(dir, "MESSAGES.CV"), info = open_in(dir, "MSGINFO.BBS"), index = open_in(dir, "MSGIDX.BBS"),
      headers = open_in(dir, "MSGHDR.BBS"), text = open_in(dir, "MSGTXT.BBS");
  if (boards < 0 || info < 0 || index < 0 || headers < 0 || text < 0) return 1;
  int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    std::perror(output);
    return 1;
  }
  unsigned char counts[406];
  if (read_at(info, counts, sizeof counts, 0) != static_cast<ssize_t>(sizeof counts)) return 1;
  unsigned long total = 0;
  for (int b = 0; b < 200; ++b) total += get16(counts + 6 + 2 * b);
  constexpr std::size_t text_buffer = 2048, out_buffer = 16384;
  std::vector<unsigned char> entries(pattern.index_buffer);
  unsigned char record[128], header[748];
  unsigned long done = 0;
  unsigned long long written = 0;
  for (int board = 1; board <= 200; ++board) {
    unsigned count = get16(counts + 6 + 2 * (board - 1));
    if (count == 0) continue;
    read_at(boards, record, sizeof record, static_cast<off_t>(board - 1) * 128);
    off_t index_at = 0;
    std::size_t filled = 0, next = 0;
    for (unsigned found = 0; found < count;) {
      if (next + 3 > filled) {
        index_at += static_cast<off_t>(next);
        ssize_t got = read_at(index, entries.data(), entries.size(), index_at);
        if (got < 3) return 1;
        filled = static_cast<std::size_t>(got);
        next = 0;
      }
      const unsigned char* e = &entries[next];
      next += 3;
      unsigned number = get16(e);
      if (number == 0xFFFF || e[2] != board) continue;
      ++found;
      if (read_at(headers, header, pattern.header_read, static_cast<off_t>(number - 1) * 187) < 187) return 1;
      off_t block_at = static_cast<off_t>(get16(header + 8)) * 256;
      for (std::size_t left = std::size_t{get16(header + 10)} * 256; left > 0;) {
        std::size_t n = left < text_buffer ? left : text_buffer;
        ssize_t got = read_at(text, chunk, pattern.whole_text_buffer ? text_buffer : n, block_at);
        if (got < static_cast<ssize_t>(n)) return 1;
        block_at += static_cast<off_t>(n);
        left -= n;
      }
      ++done;
      unsigned long long due = output_bytes * done / total;
      while (written + out_buffer <= due) {
        if (!write_all(out, chunk, out_buffer)) return 1;
        written += out_buffer;
      }
    }
  }
  if (written < output_bytes && !write_all(out, chunk, static_cast<std::size_t>(output_bytes - written))) return 1;
  return ::close(out) == 0 ? 0 : 1;
}

int run_maildir(const std::string& pattern, const std::string& target) {
  DIR* dir = ::opendir((pattern + "/new").c_str());
  if (!dir) {
    std::perror(pattern.c_str());
    return 1;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  if (::mkdir(target.c_str(), 0700) != 0 && errno != EEXIST) return 1;
  int top = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const char* part : {"tmp", "new", "cur"}) {
    if (::mkdirat(top, part, 0700) != 0 && errno != EEXIST) return 1;
  }
  int tmp = ::openat(top, "tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fresh = ::openat(top, "new", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int source = ::open((pattern + "/new").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0 || tmp < 0 || fresh < 0 || source < 0) return 1;
  std::vector<unsigned char> bytes;
  for (const std::string& name : names) {
    int in = ::openat(source, name.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0) return 1;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    if (read_at(in, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return 1;
    ::close(in);
    int out = ::openat(tmp, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0 || !write_all(out, bytes.data(), bytes.size()) || ::close(out) != 0) return 1;
  }
  if (::syncfs(tmp) != 0) return 1;
  for (const std::string& name : names) {
    if (::linkat(tmp, name.c_str(), fresh, name.c_str(), 0) != 0) return 1;
    ::unlinkat(tmp, name.c_str(), 0);
  }
  return ::fsync(fresh) == 0 && ::fsync(tmp) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--maildir") return run_maildir(argv[2], argv[3]);
  if (argc == 5 && std::string(argv[1]) == "--pattern") {
    return run_pattern(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10), {32768 * 3, 187, false});
  }
  if (argc == 5 && std::string(argv[1]) == "--pattern-small") {
    return run_pattern(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10), {768, 748, true});
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: export_floor [--pattern | --pattern-small] BASE_DIR OUTPUT_FILE OUTPUT_BYTES\n");
    return 2;
  }
  std::string dir = argv[1];
  unsigned long long owed = std::strtoull(argv[3], nullptr, 10);
  int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    std::perror(argv[2]);
    return 1;
  }
  unsigned long long read_total = 0;
  for (const char* name : base_files) {
    std::string path = dir + "/" + name;
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      std::perror(path.c_str());
      return 1;
    }
    for (;;) {
      ssize_t got = ::read(in, chunk, chunk_bytes);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        std::perror(path.c_str());
        return 1;
      }
      if (got == 0) break;
      read_total += static_cast<unsigned long long>(got);
      // Writing as the reading goes, the way an export would.
      if (!write_some(out, &owed)) {
        std::perror(argv[2]);
        return 1;
      }
    }
    ::close(in);
  }
  while (owed > 0) {
    if (!write_some(out, &owed)) {
      std::perror(argv[2]);
      return 1;
    }
  }
  if (::close(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return read_total > 0 ? 0 : 1;
}
