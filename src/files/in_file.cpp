#include "files/in_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/dos_path.h"
#include "files/stream_memory.h"
#include "platform/bulk_memory.h"
#include "platform/files_read.h"
#include "platform/host.h"
#include "platform/pc.h"

namespace cvx {
namespace {

ssize_t read_at(int fd, unsigned char* into, std::size_t n, int64_t offset) {
  for (;;) {
    ssize_t got = ::pread(fd, into, n, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Reads from where the buffer ends, noting an error or the end of the file.
ssize_t read_on(InFile* f, unsigned char* into, std::size_t n) {
  ssize_t got = read_at(f->fd, into, n, f->buffer_pos);
  if (got < 0) {
    f->failed = true;
    f->where.error = errno;
  } else if (got == 0) {
    f->at_end = true;
  }
  return got;
}

// Makes the buffer hold bytes from the current position on; false at the end or on
// an error.
bool refill(InFile* f) {
  f->buffer_pos += static_cast<int64_t>(f->next);
  f->filled = f->next = 0;
  ++f->fills;
  std::size_t want = f->expected > 0 && f->expected < f->buffer_size ? f->expected : f->buffer_size;
  ssize_t got = read_on(f, f->buffer, want);
  if (got <= 0) return false;
  f->filled = static_cast<std::size_t>(got);
  if (f->expected > 0) f->expected = f->expected > f->filled ? f->expected - f->filled : 0;
  return true;
}

}  // namespace

InFile* in_open(const char* dos_path) {
  host().before_file_open();
  std::string path;
  int resolved = resolve_dos_path(dos_path, PathUse::read, &path);
  if (resolved != path_resolved) {
    note_unresolved(dos_path, resolved);
    return nullptr;
  }
  InFile* f = new_stream<InFile, unsigned char>();
  // Only a plain file can be read as one: a directory cannot be opened as a file
  // (as on DOS), and a pipe or a device such as /dev/zero would block or never end.
  // Opened without blocking, so that a pipe with no writer is refused, not waited on.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int error = errno;
    if (fd >= 0) {
      ::close(fd);
      if (S_ISDIR(st.st_mode)) error = EISDIR;
    }
    note_open_failure(dos_path, path, error, fd >= 0 && error != EISDIR ? "not a plain file" : nullptr);
    delete_stream(f);
    return nullptr;
  }
  remember_file_read(st);
  f->fd = fd;
  f->where.dos_path = dos_path;
  f->where.host_path = path;
  return f;
}

int in_set_buffer(InFile* f, std::size_t bytes) {
  if (!f || bytes == 0) return -1;
  auto* buffer = static_cast<unsigned char*>(pc_alloc(bytes));
  if (!buffer) return -1;
  f->buffer_pos += static_cast<int64_t>(f->next);
  f->filled = f->next = 0;
  ++f->fills;
  pc_free(f->buffer);
  f->buffer = buffer;
  f->buffer_size = bytes;
  return 0;
}

std::size_t in_read(InFile* f, void* into, std::size_t n) {
  auto* out = static_cast<unsigned char*>(into);
  std::size_t done = 0;
  while (done < n) {
    if (f->next == f->filled) {
      // A read of a whole buffer or more goes straight to the caller.
      if (n - done >= f->buffer_size) {
        f->buffer_pos += static_cast<int64_t>(f->next);
        f->filled = f->next = 0;
        ssize_t got = read_on(f, out + done, n - done);
        if (got <= 0) break;
        f->buffer_pos += got;
        done += static_cast<std::size_t>(got);
        continue;
      }
      if (!refill(f)) break;
    }
    std::size_t take = f->filled - f->next;
    if (take > n - done) take = n - done;
    std::memcpy(out + done, f->buffer + f->next, take);
    f->next += take;
    done += take;
  }
  return done;
}

const unsigned char* in_buffered(const InFile* f, std::size_t* available) {
  *available = f->filled - f->next;
  return f->buffer + f->next;
}

std::size_t in_fills(const InFile* f) { return f->fills; }

void in_skip(InFile* f, std::size_t n) {
  std::size_t left = f->filled - f->next;
  f->next += n < left ? n : left;
}

void in_expect(InFile* f, std::size_t bytes) {
  // What is buffered already counts towards it.
  std::size_t buffered = f->filled - f->next;
  f->expected = bytes > buffered ? bytes - buffered : 0;
}

int in_seek(InFile* f, int64_t offset) {
  if (offset < 0) return -1;
  f->at_end = false;
  f->expected = 0;
  // A position inside what is already buffered costs no read.
  if (offset >= f->buffer_pos && offset <= f->buffer_pos + static_cast<int64_t>(f->filled)) {
    f->next = static_cast<std::size_t>(offset - f->buffer_pos);
    return 0;
  }
  f->buffer_pos = offset;
  f->filled = f->next = 0;
  return 0;
}

void in_rewind(InFile* f) {
  in_seek(f, 0);
  f->at_end = false;
  f->failed = false;
  f->where.error = 0;
}

int64_t in_tell(const InFile* f) { return f->buffer_pos + static_cast<int64_t>(f->next); }

int64_t in_size(const InFile* f) {
  struct stat st;
  return ::fstat(f->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

namespace {

void drop_held(InFile* f) {
  give_back_room(f->held_block);
  f->held_block = nullptr;
  f->held = nullptr;
  f->held_pos = 0;
  f->held_size = 0;
}

}  // namespace

int in_hold(InFile* f, int64_t offset, std::size_t limit) {
  drop_held(f);
  struct stat st;
  if (offset < 0 || ::fstat(f->fd, &st) != 0 || st.st_size <= offset) return -1;
  // As long as the file was when it was looked at; a file growing meanwhile keeps
  // the rest for ordinary reads.
  std::size_t bytes = limit;
  if (static_cast<uint64_t>(st.st_size - offset) < bytes) bytes = static_cast<std::size_t>(st.st_size - offset);
  BulkRoom room = take_copy_room(bytes);
  if (!room.bytes) return -1;
  std::size_t got = 0;
  while (got < bytes) {
    ssize_t n = read_at(f->fd, room.bytes + got, bytes - got, offset + static_cast<int64_t>(got));
    if (n < 0) {
      give_back_room(room.allocation);
      return -1;
    }
    if (n == 0) break;  // shortened since
    got += static_cast<std::size_t>(n);
  }
  f->held_block = room.allocation;
  f->held = room.bytes;
  f->held_pos = offset;
  f->held_size = got;
  return 0;
}

const unsigned char* in_held(const InFile* f, int64_t offset, std::size_t n) {
  if (!f->held || offset < f->held_pos) return nullptr;
  uint64_t from = static_cast<uint64_t>(offset - f->held_pos);
  if (from > f->held_size || n > f->held_size - from) return nullptr;
  return f->held + from;
}

void in_close(InFile* f) {
  if (!f) return;
  ::close(f->fd);
  drop_held(f);
  delete_stream(f);
}

}  // namespace cvx
