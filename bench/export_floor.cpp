// export_floor: the least any export of a message base can cost. It reads the base's
// files once, front to back, and writes a given number of bytes to one output file,
// both through 64 KiB buffers, with no formatting at all.
//
//   export_floor BASE_DIR OUTPUT_FILE OUTPUT_BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: export_floor BASE_DIR OUTPUT_FILE OUTPUT_BYTES\n");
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
