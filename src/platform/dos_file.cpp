#include "platform/dos_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/bulk_memory.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/files_read.h"
#include "platform/host.h"
#include "platform/open_for_writing.h"
#include "platform/pc.h"
#include "platform/standard_streams.h"

namespace cvx {
namespace {

constexpr std::size_t default_buffer_size = 4096;

OutputText output_text = OutputText::cp437;

FileFailure open_failure;

// Notes why an open failed.
void note_open_failure(const char* dos_path, const std::string& host_path, int error, const char* reason = nullptr) {
  open_failure = FileFailure{dos_path ? dos_path : "", host_path, error, reason};
}

// Why a DOS path has no host path.
void note_unresolved(const char* dos_path, int result) {
  note_open_failure(dos_path, "", 0, result == path_ambiguous ? "several names differ from it only in case" : nullptr);
}

ssize_t read_at(int fd, unsigned char* into, std::size_t n, int64_t offset) {
  for (;;) {
    ssize_t got = ::pread(fd, into, n, offset);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// false with errno set when a write fails. Standard output is written as it was
// handed over, which may be non-blocking: a full pipe is then waited on, as a
// blocking write would wait.
bool write_all(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, data, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd writable{fd, POLLOUT, 0};
        if (::poll(&writable, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return false;
    }
    data += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Makes the buffer hold bytes from the current position on; false at the end or on
// an error.
bool refill(InFile* f) {
  f->buffer_pos += static_cast<int64_t>(f->next);
  f->filled = f->next = 0;
  ++f->fills;
  std::size_t want = f->expected > 0 && f->expected < f->buffer_size ? f->expected : f->buffer_size;
  ssize_t got = read_at(f->fd, f->buffer, want, f->buffer_pos);
  if (got < 0) {
    f->failed = true;
    f->where.error = errno;
    return false;
  }
  if (got == 0) {
    f->at_end = true;
    return false;
  }
  f->filled = static_cast<std::size_t>(got);
  if (f->expected > 0) f->expected = f->expected > f->filled ? f->expected - f->filled : 0;
  return true;
}

// A stream record with the default buffer, before anything is opened: the record is
// memory the run cannot do without (new ends the run without it), the buffer only
// saves system calls, so without it the file is read or written unbuffered.
template <typename File, typename Byte>
File* new_stream() {
  auto* f = new File;
  f->buffer = static_cast<Byte*>(pc_alloc(default_buffer_size));
  f->buffer_size = f->buffer ? default_buffer_size : 0;
  return f;
}

// An output file's buffer may lie beside the held copies (bulk_memory.h).
template <typename File>
void delete_stream(File* f) {
  give_back_room(f->buffer);
  delete f;
}

// Devices and pipes have nothing to empty, and an empty file is left as it is: a
// truncation makes ext4 write the file out when it is closed.
bool empty_file(int fd, const struct stat& st) {
  return !S_ISREG(st.st_mode) || st.st_size == 0 || ::ftruncate(fd, 0) == 0;
}

enum OpenResult { open_failed = -1, open_again = -2, open_refused = -3, open_no_reader = -4 };

// What an open_for_writing that failed means: the name changed since it was
// resolved when errno is again_error.
int open_output_failure(int fd, int again_error) {
  if (fd == fifo_without_reader) return open_no_reader;
  return errno == again_error ? open_again : open_failed;
}

// Opens the resolved output path for writing without emptying it; the descriptor,
// open_failed (errno says why), open_refused for a file this run reads,
// open_no_reader for a FIFO that got no reader, or open_again when the name
// appeared or went away since it was resolved. A file this
// run reads is refused before it is opened for writing, and again once open, should
// the name have been switched to it in between. *opened gets the open file's status.
int open_output(const std::string& path, struct stat* opened) {
  struct stat st;
  int fd;
  if (::stat(path.c_str(), &st) == 0) {
    if (is_file_read(st)) return open_refused;
    fd = open_for_writing(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return open_output_failure(fd, ENOENT);
  } else {
    if (errno != ENOENT) return open_failed;
    // A new name is created only if it is still new, so that a file made meanwhile
    // is resolved again rather than replaced. A dangling link is the one existing
    // entry that open creates through: the name the operator gave is the link.
    struct stat link;
    int exclusive = ::lstat(path.c_str(), &link) == 0 ? 0 : O_EXCL;
    fd = open_for_writing(path.c_str(), O_WRONLY | O_CREAT | exclusive | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return open_output_failure(fd, EEXIST);
  }
  // A file that cannot be told apart is never risked.
  if (::fstat(fd, opened) != 0 || is_file_read(*opened)) {
    ::close(fd);
    return open_refused;
  }
  return fd;
}

OutFile* ready_output(OutFile* f, int fd, std::string path) {
  f->fd = fd;
  f->utf8 = output_text == OutputText::utf8;
  f->where.host_path = std::move(path);
  return f;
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
        ssize_t got = read_at(f->fd, out + done, n - done, f->buffer_pos);
        if (got < 0) {
          f->failed = true;
          f->where.error = errno;
        }
        if (got <= 0) {
          if (got == 0) f->at_end = true;
          break;
        }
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

int output_text_named(const char* value, OutputText* text) {
  if (!value || !*value || strcasecmp(value, "cp437") == 0) *text = OutputText::cp437;
  else if (strcasecmp(value, "utf8") == 0 || strcasecmp(value, "utf-8") == 0) *text = OutputText::utf8;
  else return -1;
  return 0;
}

void set_output_text(OutputText text) { output_text = text; }

OutFile* out_create(const char* dos_path, NameListing* listing) {
  host().before_file_open();
  // Everything the file needs exists before anything is created or emptied.
  OutFile* f = new_stream<OutFile, char>();
  f->where.dos_path = dos_path;
  // Two tries more for a name that changes under us; then it is refused.
  note_open_failure(dos_path, "", 0, "the name kept changing while it was opened");
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string path;
    // A listing made before the name changed under us tells no more.
    int resolved = listing && attempt == 0 ? resolve_dos_path_listed(dos_path, listing, &path)
                                           : resolve_dos_path(dos_path, PathUse::write, &path);
    if (resolved != path_resolved) {
      note_unresolved(dos_path, resolved);
      break;
    }
    StandardStream stream = standard_stream_named(path);
    if (stream != StandardStream::none) {
      // Written to as the shell set it up: never opened again, never emptied.
      const char* reason = standard_stream_refusal(stream, false);
      int fd = reason ? -1 : share_standard_output(&reason);
      if (fd < 0) {
        note_open_failure(dos_path, path, reason ? 0 : errno, reason);
        break;
      }
      return ready_output(f, fd, std::move(path));
    }
    struct stat opened;
    int fd = open_output(path, &opened);
    if (fd == open_again) {
      note_open_failure(dos_path, path, 0, "the name kept changing while it was opened");
      if (listing) listing->listed = false;
      continue;
    }
    if (fd < 0) {
      const char* reason = fd == open_refused     ? "it is a file of the message base"
                           : fd == open_no_reader ? "nobody reads from it"
                                                  : nullptr;
      note_open_failure(dos_path, path, errno, reason);
      break;
    }
    if (listing) note_created(listing, path);
    if (!empty_file(fd, opened)) {
      note_open_failure(dos_path, path, errno);
      ::close(fd);
      break;
    }
    return ready_output(f, fd, std::move(path));  // no memory taken once the file is emptied
  }
  delete_stream(f);
  return nullptr;
}

bool out_name_takes_board_files(const char* dos_path) {
  std::string path;
  if (resolve_dos_path(dos_path, PathUse::write, &path) != path_resolved) return true;
  const char* reason = standard_stream_refusal(standard_stream_named(path), true);
  if (reason) note_open_failure(dos_path, path, 0, reason);
  return reason == nullptr;
}

namespace {
// The first failure's error is the one told.
void note_write_failure(OutFile* f) {
  if (!f->failed) f->where.error = errno;
  f->failed = true;
}
}  // namespace

int out_flush(OutFile* f) {
  if (f->used > 0 && !f->failed && !write_all(f->fd, f->buffer, f->used)) note_write_failure(f);
  f->used = 0;
  return f->failed ? -1 : 0;
}

int out_set_buffer(OutFile* f, std::size_t bytes) {
  out_flush(f);
  BulkRoom room = take_buffer_room(bytes);
  if (!room.bytes) return -1;
  give_back_room(f->buffer);
  f->buffer = reinterpret_cast<char*>(room.bytes);
  f->buffer_size = bytes;
  return f->failed ? -1 : 0;
}

namespace {
void put_bytes(OutFile* f, const char* data, std::size_t n) {
  if (f->buffer_size == 0) {
    if (n > 0 && !f->failed && !write_all(f->fd, data, n)) note_write_failure(f);
    return;
  }
  while (n > 0) {
    if (f->used == f->buffer_size) out_flush(f);
    std::size_t room = f->buffer_size - f->used;
    std::size_t take = n < room ? n : room;
    std::memcpy(f->buffer + f->used, data, take);
    f->used += take;
    data += take;
    n -= take;
  }
}

// Each byte's UTF-8 form as the export writes it, packed for one 4-byte store, and
// its length; CR's is 0, since UTF-8 text ends its lines with LF alone.
struct Utf8Table {
  uint32_t form[256];
  uint8_t length[256];
  Utf8Table() {
    for (int b = 0; b < 256; ++b) {
      const Utf8Form& f = utf8_form_of(static_cast<uint8_t>(b));
      char bytes[4] = {};
      std::memcpy(bytes, f.bytes, f.length);
      std::memcpy(&form[b], bytes, 4);
      length[b] = b == '\r' ? 0 : f.length;
    }
  }
};
const Utf8Table utf8_table;

// What converting n bytes may write: three bytes each at most, and up to 48 more
// beyond the end (whole 48-, 16- and 4-byte stores).
constexpr std::size_t utf8_room(std::size_t n) { return 3 * n + 48; }

// The bytes from text on that UTF-8 keeps as they are (below 0x80, not CR) copied
// to `to`, at most `left` of them; how many. Sixteen at a time where the processor
// allows, with up to 16 bytes stored at `to` whatever their number.
std::size_t copy_same_in_utf8(char* to, const char* text, std::size_t left) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  std::size_t done = 0;
  for (;;) {
    __m128i v;
    if (left - done >= 16) {
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
    } else {
      // The last few: from a copy, so that nothing past the text is read.
      char tail[16] = {};
      std::memcpy(tail, text + done, left - done);
      v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), v);
    auto changed = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr))));
    if (left - done < 16) changed |= 1u << (left - done);
    if (changed != 0) return done + static_cast<std::size_t>(__builtin_ctz(changed));
    done += 16;
  }
#else
  std::size_t done = 0;
  for (; done < left && static_cast<uint8_t>(text[done]) < 0x80 && text[done] != '\r'; ++done) to[done] = text[done];
  return done;
#endif
}

// How many bytes from text on (left of them) are this byte.
std::size_t run_of(uint8_t b, const char* text, std::size_t left) {
  const uint64_t repeated = 0x0101010101010101u * b;
  std::size_t run = 0;
  for (uint64_t word; left - run >= 8; run += 8) {
    std::memcpy(&word, text + run, 8);
    if (word != repeated) break;
  }
  while (run < left && static_cast<uint8_t>(text[run]) == b) ++run;
  return run;
}

// A run of one character above 0x80 (a separator line): its form over and over, 48
// bytes (24 forms of two bytes or 16 of three) at a time, up to 47 stored past the
// end; returns the end.
char* put_run(char* to, uint8_t b, std::size_t run) {
  constexpr std::size_t pattern_bytes = 48;
  std::size_t length = utf8_table.length[b];
  char pattern[pattern_bytes + 4];
  for (std::size_t at = 0; at < pattern_bytes; at += length) std::memcpy(pattern + at, &utf8_table.form[b], 4);
  std::size_t wanted = run * length;
  for (std::size_t made = 0; made < wanted; made += pattern_bytes) std::memcpy(to + made, pattern, pattern_bytes);
  return to + wanted;
}

// The UTF-8 form of code page 437 text, the same as iconv from CP437 and then
// tr -d '\r' make of it, written at `to` (with utf8_room(n) there); returns its end.
// A run of one character of eight or more goes as a whole; every other byte is one
// store of its form.
char* convert_to_utf8(char* to, const char* text, std::size_t n) {
  const char* end = text + n;
  while (text < end) {
    std::size_t same = copy_same_in_utf8(to, text, static_cast<std::size_t>(end - text));
    to += same;
    text += same;
    if (text == end) break;
    auto b = static_cast<uint8_t>(*text);
    std::size_t run = b >= 0x80 ? run_of(b, text, static_cast<std::size_t>(end - text)) : 1;
    if (run >= 8) {
      to = put_run(to, b, run);
      text += run;
      continue;
    }
    std::memcpy(to, &utf8_table.form[b], 4);
    to += utf8_table.length[b];
    ++text;
  }
  return to;
}

// Straight into the buffer when it has room for the converted text and the line
// end after it (flushed first when only that makes room), else through a piece of
// its own at a time.
void put_as_utf8(OutFile* f, const char* text, std::size_t n, bool line_end = false) {
  if (f->buffer_size >= utf8_room(n) + 1) {
    if (f->buffer_size - f->used < utf8_room(n) + 1) out_flush(f);
    char* at = convert_to_utf8(f->buffer + f->used, text, n);
    if (line_end) *at++ = '\n';
    f->used = static_cast<std::size_t>(at - f->buffer);
    return;
  }
  constexpr std::size_t piece_bytes = 64;
  char piece[utf8_room(piece_bytes)];
  while (n > 0) {
    std::size_t take = n < piece_bytes ? n : piece_bytes;
    put_bytes(f, piece, static_cast<std::size_t>(convert_to_utf8(piece, text, take) - piece));
    text += take;
    n -= take;
  }
  if (line_end) put_bytes(f, "\n", 1);
}

}  // namespace

int out_write_line(OutFile* f, const char* text, std::size_t n) {
  if (f->utf8) {
    put_as_utf8(f, text, n, true);
    return f->failed ? -1 : 0;
  }
  // The usual case, a line that fits what is left of the buffer, is one copy.
  if (f->buffer_size - f->used >= n + 2) {
    std::memcpy(f->buffer + f->used, text, n);
    f->buffer[f->used + n] = '\r';
    f->buffer[f->used + n + 1] = '\n';
    f->used += n + 2;
  } else {
    put_bytes(f, text, n);
    put_bytes(f, "\r\n", 2);
  }
  return f->failed ? -1 : 0;
}

int out_write(OutFile* f, const char* text, std::size_t n) {
  if (f->utf8) {
    put_as_utf8(f, text, n);
    return f->failed ? -1 : 0;
  }
  const char* end = text + n;
  while (text < end) {
    const char* newline = static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(end - text)));
    if (!newline) {
      put_bytes(f, text, static_cast<std::size_t>(end - text));
      break;
    }
    out_write_line(f, text, static_cast<std::size_t>(newline - text));
    text = newline + 1;
  }
  return f->failed ? -1 : 0;
}

int out_write_crlf(OutFile* f, const char* text, std::size_t n) {
  if (f->utf8) put_as_utf8(f, text, n);
  else put_bytes(f, text, n);
  return f->failed ? -1 : 0;
}

char* out_room(OutFile* f, std::size_t n) {
  if (f->utf8 || f->buffer_size < n) return nullptr;
  if (f->buffer_size - f->used < n) out_flush(f);
  return f->buffer + f->used;
}

void out_commit(OutFile* f, std::size_t n) { f->used += n; }

int out_puts(OutFile* f, const char* text) { return out_write(f, text, std::strlen(text)); }

int out_close(OutFile* f, FileFailure* failure) {
  if (!f) return 0;
  out_flush(f);
  if (::close(f->fd) != 0) note_write_failure(f);
  bool failed = f->failed;
  if (failed && failure) *failure = f->where;
  delete_stream(f);
  return failed ? -1 : 0;
}

const FileFailure& last_open_failure() { return open_failure; }

}  // namespace cvx
