// An archive as an update reads it back: the first byte picks the reader (even: the
// mailbox's, odd: JSON Lines'), its second byte a cut, the rest is the file. Whatever
// the bytes, the reader must end; it must index exactly the messages it counts; and
// reading the file with a limit must give what reading a file cut at that limit gives.
// The same bytes taken as a maildir file name must read back as the name made from
// their stem and suffix.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats/archive_reading.h"
#include "fuzz_support.h"

namespace {

using cvx::fuzz::fail;

struct Reading {
  cvx::ArchiveReading result;
  cvx::ArchiveIndex index;
};

Reading read_file(const std::string& path, bool jsonl, uint64_t limit) {
  Reading r;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("the archive could not be opened");
  r.result = jsonl ? cvx::read_jsonl_archive(fd, limit, &r.index) : cvx::read_mbox_archive(fd, limit, &r.index);
  ::close(fd);
  return r;
}

bool same(const Reading& a, const Reading& b) {
  if (a.result.verdict != b.result.verdict || a.result.messages != b.result.messages ||
      a.index.messages.size() != b.index.messages.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.index.messages.size(); ++i) {
    const cvx::ArchivedMessage& x = a.index.messages[i];
    const cvx::ArchivedMessage& y = b.index.messages[i];
    if (x.stem != y.stem || x.suffix != y.suffix || !(x.digest == y.digest)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  bool jsonl = (data[0] & 1) != 0;
  std::size_t cut = size > 2 ? data[1] % (size - 2 + 1) : 0;
  const char* bytes = reinterpret_cast<const char*>(data + 2);
  std::size_t n = size - 2;

  std::string whole = cvx::fuzz::sandbox() + "/archive";
  std::string shorter = cvx::fuzz::sandbox() + "/cut";
  if (!cvx::fuzz::write_bytes(whole, bytes, n) || !cvx::fuzz::write_bytes(shorter, bytes, cut)) {
    fail("the archive could not be written");
  }
  Reading all = read_file(whole, jsonl, UINT64_MAX);
  if (all.result.messages != all.index.messages.size()) fail("a message counted that is not indexed");
  if (all.result.verdict == cvx::ArchiveVerdict::archive && n > 0 && bytes[n - 1] != '\n') {
    fail("an archive taken whole although its last line has no end");
  }
  if (!same(read_file(whole, jsonl, cut), read_file(shorter, jsonl, UINT64_MAX))) {
    fail("a limited read differs from the read of the cut file");
  }

  std::string name(bytes, std::strlen(std::string(bytes, n).c_str()));
  uint64_t stem;
  uint32_t suffix;
  if (cvx::read_maildir_name(name.c_str(), &stem, &suffix)) {
    char local[40];
    int length = suffix > 1
                     ? std::snprintf(local, sizeof local, "%016llx.%u", static_cast<unsigned long long>(stem), suffix)
                     : std::snprintf(local, sizeof local, "%016llx", static_cast<unsigned long long>(stem));
    std::string made = cvx::maildir_name_for(local, static_cast<std::size_t>(length));
    if (name.compare(0, made.size(), made) != 0 || (name.size() > made.size() && name[made.size()] != ':')) {
      fail("a maildir name read back as another");
    }
  }
  return 0;
}
