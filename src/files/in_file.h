// BBS files opened for binary reading only, with a buffer of a chosen size, and a
// copy of part of a file held in memory beside it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "files/file_failure.h"

namespace cvx {

struct InFile {
  int fd = -1;
  unsigned char* buffer = nullptr;  // taken with pc_alloc; none: read unbuffered
  std::size_t buffer_size = 0;
  int64_t buffer_pos = 0;  // file position of buffer[0]
  std::size_t filled = 0;  // valid bytes in the buffer
  std::size_t next = 0;    // index of the next byte to read
  bool at_end = false;
  bool failed = false;
  std::size_t expected = 0;  // bytes the reader said it wants from here; 0: unknown
  std::size_t fills = 0;     // reads that put other bytes into the buffer
  FileFailure where;         // its paths, and the error of a read that failed
  // A copy of part of the file read into memory once (in_hold), beside the buffer.
  void* held_block = nullptr;  // the allocation the copy lies in (bulk_memory.h)
  unsigned char* held = nullptr;
  int64_t held_pos = 0;  // file position of held[0]
  std::size_t held_size = 0;
};

// Opens a DOS path for reading; nullptr when it cannot be opened or is not a plain
// file (a directory, a pipe, a device); last_open_failure() then says why.
InFile* in_open(const char* dos_path);
// Replaces the stream buffer (pending input is dropped, the position kept); 0 or -1.
int in_set_buffer(InFile* file, std::size_t bytes);
// Reads up to n bytes; fewer at the end of the file or on an error.
std::size_t in_read(InFile* file, void* into, std::size_t n);
// The bytes already in the buffer from the current position on, without reading;
// *available gets their count. For scanning many small records in place.
const unsigned char* in_buffered(const InFile* file, std::size_t* available);
// Changes whenever the buffer gets other bytes, so that what was worked out from the
// bytes in_buffered showed can be known to hold still.
std::size_t in_fills(const InFile* file);
// Passes over n of the bytes that in_buffered showed.
void in_skip(InFile* file, std::size_t n);
// The reader wants only this many bytes from the current position: the reads that
// fetch them ask for no more than that instead of a whole buffer. The next seek
// forgets it. The bytes and outcomes are the same; only less is copied.
void in_expect(InFile* file, std::size_t bytes);
// Positions at a byte offset from the start; -1 for a negative offset.
int in_seek(InFile* file, int64_t offset);
// To the start, with the end-of-file and error state cleared.
void in_rewind(InFile* file);
int64_t in_tell(const InFile* file);
// The file's size now; -1 when it cannot be told.
int64_t in_size(const InFile* file);
// Reads up to `limit` bytes from `offset` (fewer at the end of the file) into memory
// with a few large reads, and keeps them as they were read for in_held; a copy held
// before is dropped. 0, or -1 when nothing is held: no memory, a read error or
// nothing there. The stream's position and buffer are not touched.
int in_hold(InFile* file, int64_t offset, std::size_t limit);
// The n bytes at this offset when the held copy has every one of them; nullptr
// otherwise (the caller then reads them from the file).
const unsigned char* in_held(const InFile* file, int64_t offset, std::size_t n);
void in_close(InFile* file);

}  // namespace cvx
