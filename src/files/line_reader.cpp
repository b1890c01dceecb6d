/*
 * Hands out a file's lines as pointers into one growing buffer. next_line searches the bytes at
 * hand for an LF; when there is none, fill slides the unfinished line to the front and reads more
 * behind it. start_line_reader must come first, and a reader started again keeps its buffer.
 * Offsets count from where the descriptor stood at the start.
 */
#include "files/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cvx {
namespace {

constexpr std::size_t first_capacity = 256 * 1024;

// Moves what is left to the front, grows the buffer when a line fills it, and reads
// more; false at the end of the file or on a failed read.
bool fill(LineReader* r) {
  if (r->at_end) return false;
  if (r->start > 0) {
    std::memmove(r->buffer.get(), r->buffer.get() + r->start, r->end - r->start);
    r->end -= r->start;
    r->start = 0;
  }
  if (r->end == r->capacity) {
    std::unique_ptr<char[]> larger(new char[r->capacity * 2]);
    std::memcpy(larger.get(), r->buffer.get(), r->end);
    r->buffer = std::move(larger);
    r->capacity *= 2;
  }
  for (;;) {
    std::size_t room = r->capacity - r->end;
    if (room > r->left) room = static_cast<std::size_t>(r->left);
    // A used-up limit makes room 0, which ends the input like the end of the file, without a read.
    ssize_t got = room == 0 ? 0 : ::read(r->fd, r->buffer.get() + r->end, room);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) r->error = errno;
    if (got <= 0) {
      r->at_end = true;
      return false;
    }
    r->end += static_cast<std::size_t>(got);
    r->left -= static_cast<uint64_t>(got);
    return true;
  }
}

}  // namespace

void start_line_reader(LineReader* r, int fd, uint64_t limit) {
  r->fd = fd;
  r->left = limit;
  if (!r->buffer) {
    r->buffer.reset(new char[first_capacity]);
    r->capacity = first_capacity;
  }
  r->start = r->end = 0;
  r->at_end = false;
  r->offset = 0;
  r->error = 0;
}

int next_line(LineReader* r, const char** text, std::size_t* n, bool* ended, uint64_t* at) {
  std::size_t searched = r->start;
  for (;;) {
    const char* from = r->buffer.get() + searched;
    const void* lf = std::memchr(from, '\n', r->end - searched);
    if (lf) {
      std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(lf) - r->buffer.get());
      // start stays put, so a further call gives line_too_long again.
      if (stop - r->start > r->longest) return line_too_long;
      *text = r->buffer.get() + r->start;
      *n = stop - r->start;
      *ended = true;
      if (at) *at = r->offset;
      r->offset += *n + 1;
      r->start = stop + 1;
      return line_read;
    }
    std::size_t looked = r->end - r->start;
    if (looked > r->longest) return line_too_long;
    if (!fill(r)) break;
    // fill may have moved the line: with start 100 and end 150, looked is 50 and the search goes
    // on at index 50, past the bytes already seen.
    searched = r->start + looked;
  }
  // Comes first, so a line cut short by a read error is not passed off as the last one.
  if (r->error != 0) return line_read_failed;
  if (r->end == r->start) return no_more_lines;
  if (r->end - r->start > r->longest) return line_too_long;
  *text = r->buffer.get() + r->start;
  *n = r->end - r->start;
  *ended = false;
  if (at) *at = r->offset;
  r->offset += *n;
  r->start = r->end;
  return line_read;
}

}  // namespace cvx
