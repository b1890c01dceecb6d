// Files as the program uses them: BBS files opened for binary reading only, with a
// buffer of a chosen size, and output files created (an existing one emptied) and
// written in text mode, where each "\n" reaches the file as CR LF.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cvx {

// Where a file operation failed and why, for the operator's error line: the DOS path
// as the program formed it, the host path it came to ("" when there is none: its
// drive is not mapped, or its spelling is ambiguous), and the system's error number,
// or a reason of our own where the system has none.
struct FileFailure {
  std::string dos_path;
  std::string host_path;
  int error = 0;
  const char* reason = nullptr;
};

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

// How output files are written: the PC's text, code page 437 with CR LF line ends, or
// UTF-8 with LF line ends for the operator's Unix tools.
enum class OutputText { cp437, utf8 };
// The value of CVX_TEXT: unset, empty, "cp437", "utf8" or "utf-8", the names in any
// letter case; -1 for anything else.
int output_text_named(const char* value, OutputText* text);
// For the files created from now on.
void set_output_text(OutputText text);

struct OutFile {
  int fd = -1;
  char* buffer = nullptr;  // given back with give_back_room (bulk_memory.h); none: written unbuffered
  std::size_t buffer_size = 0;
  std::size_t used = 0;
  bool failed = false;              // a write went wrong; sticky
  bool utf8 = false;                // OutputText::utf8
  FileFailure where;                // its paths, and the error of the first failed write
};

// Creates a DOS path for writing, emptying an existing file; nullptr on failure, for
// a name whose spelling is ambiguous (dos_path.h), and for a file this run has opened
// for reading (files_read.h), which is never opened for writing. What is refused is
// left untouched; last_open_failure() then says why. A FIFO without a reader is
// waited on briefly (open_for_writing.h). With a listing (dos_path.h), the file's
// name is first looked up in it rather than in its directory. A name of standard
// output is the descriptor the program started with, written as it is; one of
// standard error is refused (standard_streams.h).
struct NameListing;
OutFile* out_create(const char* dos_path, NameListing* listing = nullptr);
// Whether one file per board may be named after this output name: not when it names
// a standard stream. last_open_failure() then says why.
bool out_name_takes_board_files(const char* dos_path);
// Writes what is pending, then gives the file a full buffer of this size, beside the
// held copies when they have room for it (bulk_memory.h), else from the heap. On no
// memory the file keeps the buffer it had; returns 0 or -1.
int out_set_buffer(OutFile* file, std::size_t bytes);
// Text-mode write: each "\n" becomes CR LF. Returns 0, or -1 once a write failed.
// In UTF-8 each byte becomes its character instead, CR bytes are dropped and "\n"
// stays LF.
int out_write(OutFile* file, const char* text, std::size_t n);
// Text that holds no "\n", then a line end (CR LF): the same bytes as out_write of
// the text and "\n", without looking for line ends in it.
int out_write_line(OutFile* file, const char* text, std::size_t n);
// Text whose line ends are CR LF already, as it stands (in UTF-8 its CR bytes are
// dropped as out_write drops them).
int out_write_crlf(OutFile* file, const char* text, std::size_t n);
// Room for up to n bytes of such text straight in the file's buffer, for text made
// in place: nullptr when the file's text is changed on its way out (UTF-8) or the
// buffer is smaller than n. out_commit then takes the bytes made there.
char* out_room(OutFile* file, std::size_t n);
void out_commit(OutFile* file, std::size_t n);
int out_puts(OutFile* file, const char* text);
int out_flush(OutFile* file);
// Flushes and closes; -1 when anything written to the file failed, and then
// *failure (when given) says where and why.
int out_close(OutFile* file, FileFailure* failure = nullptr);

// Why the last in_open or out_create that failed did.
const FileFailure& last_open_failure();

}  // namespace cvx
