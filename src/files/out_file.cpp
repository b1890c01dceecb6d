#include "files/out_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "files/dos_path.h"
#include "files/link_target.h"
#include "files/open_for_writing.h"
#include "files/standard_streams.h"
#include "files/stream_memory.h"
#include "files/whole_piece_stream.h"
#include "files/whole_pieces_guard.h"
#include "platform/bulk_memory.h"
#include "platform/files_read.h"
#include "platform/host.h"
#include "platform/host_text.h"
#include "platform/utf8_output.h"

namespace cvx {
namespace {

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
// the name have been switched to it in between. *opened gets the open file's status
// (for a name made new, its type and size).
int open_output(const std::string& path, struct stat* opened) {
  // Most often the name is new (one file per board): one exclusive create makes a
  // regular file that nothing else has open, so neither a FIFO to wait on nor a file
  // of the base. Any other outcome but an existing name is the one the checks below
  // would come to; an existing name, a dangling link included, takes them.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno != EEXIST) return open_failed;
  if (fd >= 0) {
    // What the create made is known without asking: an empty regular file.
    *opened = {};
    opened->st_mode = S_IFREG;
    return fd;
  }
  struct stat st;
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

// The host path of an output name, looked up in the listing when there is one; false,
// with the failure noted, when the name has none.
bool resolve_output_name(const char* dos_path, NameListing* listing, std::string* path) {
  int resolved =
      listing ? resolve_dos_path_listed(dos_path, listing, path) : resolve_dos_path(dos_path, PathUse::write, path);
  if (resolved == path_resolved) return true;
  note_unresolved(dos_path, resolved);
  return false;
}

OutFile* ready_output(OutFile* f, int fd, std::string path) {
  f->fd = fd;
  f->utf8 = output_text() == OutputText::utf8;
  f->where.host_path = std::move(path);
  return f;
}

}  // namespace

OutFile* out_create(const char* dos_path, NameListing* listing) {
  host().before_file_open();
  // Everything the file needs exists before anything is created or emptied.
  OutFile* f = new_stream<OutFile, char>();
  f->where.dos_path = dos_path;
  // Two tries more for a name that changes under us; then it is refused.
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string path;
    // A listing made before the name changed under us tells no more.
    if (!resolve_output_name(dos_path, attempt == 0 ? listing : nullptr, &path)) break;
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
    f->made_here = S_ISREG(opened.st_mode);
    return ready_output(f, fd, std::move(path));  // no memory taken once the file is emptied
  }
  delete_stream(f);
  return nullptr;
}

namespace {
// Written as out_create writes it rather than replaced: a standard stream, or a file
// there that is no regular file (a FIFO, a device, a directory refused as such).
bool written_directly(const std::string& path) {
  if (standard_stream_named(path) != StandardStream::none) return true;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

const char base_file_reason[] = "it is a file of the message base";

bool is_base_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && is_file_read(st);
}
}  // namespace

OutFile* out_replace(const char* dos_path, NameListing* listing, bool lock) {
  std::string path;
  if (!resolve_output_name(dos_path, listing, &path)) return nullptr;
  if (written_directly(path)) return out_create(dos_path, listing);
  host().before_file_open();
  if (is_base_file(path)) {
    note_open_failure(dos_path, path, 0, base_file_reason);
    return nullptr;
  }
  OutFile* f = new_stream<OutFile, char>();
  f->where.dos_path = dos_path;
  std::string reason;
  int begun = archive_begin(path, lock, visible_host_text(path), &f->replacement, &reason);
  if (begun == archive_not_regular) {
    delete_stream(f);
    return out_create(dos_path, listing);
  }
  if (begun != archive_done) {
    note_open_failure_text(dos_path, path, errno, reason);
    delete_stream(f);
    return nullptr;
  }
  if (listing) note_created(listing, path);
  f->replaces = true;
  return ready_output(f, f->replacement.fd, std::move(path));
}

std::string out_left_line(const OutFile* f) {
  return archive_left_line(visible_host_text(f->where.host_path), f->replacement.existed);
}

namespace {
// What opening the resolved path for writing would fail with: 0, or the errno. A
// dangling link is opened by creating the name it leads to.
int write_check_error(const std::string& given, const char** reason) {
  std::string path;
  if (follow_links(given, &path) != 0) return errno;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    return ::access(directory_of(path).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
  }
  if (is_file_read(st)) {
    *reason = base_file_reason;
    return 0;
  }
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
}
}  // namespace

OutFile* out_check(const char* dos_path, NameListing* listing) {
  std::string path;
  if (!resolve_output_name(dos_path, listing, &path)) return nullptr;
  StandardStream stream = standard_stream_named(path);
  const char* reason = stream != StandardStream::none ? standard_stream_refusal(stream, false) : nullptr;
  int error = stream != StandardStream::none ? 0 : write_check_error(path, &reason);
  if (error != 0 || reason) {
    note_open_failure(dos_path, path, error, reason);
    return nullptr;
  }
  OutFile* f = new_stream<OutFile, char>();
  f->where.dos_path = dos_path;
  f->discard = true;
  return ready_output(f, -1, std::move(path));
}

OutFile* out_check_replace(const char* dos_path, NameListing* listing, bool lock) {
  std::string path;
  if (!resolve_output_name(dos_path, listing, &path)) return nullptr;
  if (written_directly(path)) return out_check(dos_path, listing);
  if (is_base_file(path)) {
    note_open_failure(dos_path, path, 0, base_file_reason);
    return nullptr;
  }
  std::string reason;
  int checked = archive_check(path, &reason);
  if (checked == archive_not_regular) return out_check(dos_path, listing);
  if (checked != archive_done) {
    note_open_failure_text(dos_path, path, errno, reason);
    return nullptr;
  }
  OutFile* f = new_stream<OutFile, char>();
  f->where.dos_path = dos_path;
  f->discard = true;
  f->replaces = true;
  f->probes_lock = lock;
  std::string target;
  struct stat st;
  f->replacement.existed = follow_links(path, &target) == 0 && ::stat(target.c_str(), &st) == 0;
  f->replacement.path = target;
  return ready_output(f, -1, std::move(path));
}

OutFile* out_adopt(int fd, const char* dos_path, const std::string& host_path) {
  OutFile* f = new_stream<OutFile, char>();
  if (!f) return nullptr;
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    delete_stream(f);
    return nullptr;
  }
  f->where.dos_path = dos_path;
  return ready_output(f, own, host_path);
}

OutFile* out_counting(const char* dos_path, const std::string& host_path) {
  OutFile* f = new_stream<OutFile, char>();
  if (!f) return nullptr;
  f->where.dos_path = dos_path;
  f->discard = true;
  return ready_output(f, -1, host_path);
}

void out_drop_pending(OutFile* f) { f->used = 0; }

bool out_name_takes_board_files(const char* dos_path) {
  std::string path;
  if (resolve_dos_path(dos_path, PathUse::write, &path) != path_resolved) return true;
  // A name that only goes on past a stream (/dev/stdout/) would still make the
  // board files there.
  const char* reason = standard_stream_refusal(standard_stream_reached(path), true);
  if (reason) note_open_failure(dos_path, path, 0, reason);
  return reason == nullptr;
}

namespace {
// The first failure's error is the one told. A file kept to whole pieces is cut back
// to the end of the last piece that reached it whole.
void note_write_failure(OutFile* f) {
  if (!f->failed) {
    f->where.error = errno;
    if (f->whole_pieces && f->made_here) {
      int error = errno;
      if (::ftruncate(f->fd, static_cast<off_t>(f->written)) != 0) errno = error;
    }
  }
  f->failed = true;
}
}  // namespace

namespace {
// What reaches the file is counted.
void write_through(OutFile* f, const char* data, std::size_t n) {
  bool written = f->discard || (f->piece_stream ? write_whole_piece(f->fd, data, n) : write_all(f->fd, data, n));
  if (written) f->written += n;
  else note_write_failure(f);
}
}  // namespace

int out_flush(OutFile* f) {
  if (f->used > 0 && !f->failed) write_through(f, f->buffer, f->used);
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
    if (n > 0 && !f->failed) write_through(f, data, n);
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

int out_write_piece(OutFile* f, const char* bytes, std::size_t n) {
  if (f->failed) return -1;
  if (f->piece_stream) {
    // Nothing is kept back: a reader gets each message as it is made, and a signal
    // waits for one message at most.
    out_flush(f);
    if (!f->failed) write_through(f, bytes, n);
    return f->failed ? -1 : 0;
  }
  if (f->buffer_size - f->used < n) out_flush(f);
  if (n > f->buffer_size) write_through(f, bytes, n);
  else put_bytes(f, bytes, n);
  return f->failed ? -1 : 0;
}

char* out_piece_room(OutFile* f, std::size_t least, std::size_t* room) {
  if (f->failed || f->piece_stream || f->buffer_size < least) return nullptr;
  if (f->buffer_size - f->used < least) out_flush(f);
  if (f->failed) return nullptr;
  *room = f->buffer_size - f->used;
  return f->buffer + f->used;
}

void out_commit_piece(OutFile* f, std::size_t n) { f->used += n; }

void out_keep_whole_pieces(OutFile* f) {
  f->whole_pieces = true;
  struct stat st;
  if (f->made_here) {
    guard_whole_pieces(f->fd, &f->written);
  } else if (!f->discard && ::fstat(f->fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    f->piece_stream = true;
    hold_signals_for_pieces(f->fd);
  }
}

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

namespace {
const char replace_action[] = "cannot replace the output file";

// The new file in place of the old; false with f->where saying why.
bool put_in_place(OutFile* f, bool* renamed) {
  std::string reason;
  int put = archive_commit(&f->replacement, &reason, renamed);
  f->fd = -1;
  if (put == archive_done) return true;
  f->where.error = errno;
  f->where.reason_text = reason;
  if (!reason.empty()) f->where.action = replace_action;
  return false;
}

// A dry run's replacement: whether the real run would get the locks at this point.
bool locks_to_be_had(OutFile* f) {
  std::string holder;
  if (probe_mailbox_lock(f->replacement.path, mailbox_lock_wait_ms(), &holder) == mailbox_locked) return true;
  f->where.error = 0;
  f->where.reason_text = "another program keeps it locked (" + visible_host_text(holder) + ")";
  f->where.action = replace_action;
  return false;
}
}  // namespace

int out_close(OutFile* f, FileFailure* failure) {
  if (!f) return 0;
  out_flush(f);
  if (f->whole_pieces) end_whole_pieces_guard(f->fd);
  if (f->piece_stream) end_held_signals(f->fd);
  bool renamed = false;
  if (f->replaces && !f->discard) {
    if (f->failed) archive_abandon(&f->replacement);
    else if (!put_in_place(f, &renamed)) f->failed = true;
  } else if (!f->discard && ::close(f->fd) != 0) {
    note_write_failure(f);
  } else if (f->probes_lock && !f->failed && !locks_to_be_had(f)) {
    f->failed = true;
  }
  bool failed = f->failed;
  if (failed && failure) *failure = f->where;
  delete_stream(f);
  if (!failed) return 0;
  return renamed ? out_close_after_rename : -1;
}

void out_abandon(OutFile* f) {
  if (!f) return;
  if (!f->replaces || f->discard) {
    f->probes_lock = false;
    out_close(f);
    return;
  }
  f->used = 0;
  if (f->whole_pieces) end_whole_pieces_guard(f->fd);
  archive_abandon(&f->replacement);
  delete_stream(f);
}

}  // namespace cvx
