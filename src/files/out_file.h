// Output files created (an existing one emptied) and written in text mode, where each
// "\n" reaches the file as CR LF, or in UTF-8 with LF line ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/archive_file.h"
#include "files/file_failure.h"
#include "platform/output_text.h"

namespace cvx {

struct OutFile {
  int fd = -1;
  char* buffer = nullptr;  // given back with give_back_room (bulk_memory.h); none: written unbuffered
  std::size_t buffer_size = 0;
  std::size_t used = 0;
  bool failed = false;             // a write went wrong; sticky
  bool utf8 = false;               // OutputText::utf8
  FileFailure where;               // its paths, and the error of the first failed write
  uint64_t written = 0;            // bytes that reached the file
  bool made_here = false;          // a regular file that this run created or emptied
  bool whole_pieces = false;       // written with out_write_piece alone (out_keep_whole_pieces)
  bool piece_stream = false;       // and a pipe, FIFO or terminal: each piece whole (whole_piece_stream.h)
  bool discard = false;            // a dry run's: every byte counted as written, none written
  bool replaces = false;           // a new file that out_close puts in place of the old (archive_file.h)
  bool probes_lock = false;        // a dry run's replacement: the mailbox locks are looked at when it closes
  ArchiveReplacement replacement;  // when it replaces: its path, and whether a file was there
};

// The bytes written to the file so far, those still in its buffer included.
inline uint64_t out_bytes(const OutFile* file) { return file->written + file->used; }

// Creates a DOS path for writing, emptying an existing file; nullptr on failure, for
// a name whose spelling is ambiguous (dos_path.h), and for a file this run has opened
// for reading (files_read.h), which is never opened for writing. What is refused is
// left untouched; last_open_failure() then says why. A FIFO without a reader is
// waited on briefly (open_for_writing.h). With a listing (dos_path.h), the file's
// name is first looked up in it rather than in its directory. A name that leads to
// standard output is the descriptor the program started with, written as it is; one
// that leads to standard error is refused (standard_streams.h).
struct NameListing;
OutFile* out_create(const char* dos_path, NameListing* listing = nullptr);
// For a dry run: the checks out_create makes of the name (its spelling, a file of
// the base, a directory, the right to write it or to create it in its directory),
// without opening or creating anything; then a file that counts what is written to
// it and writes nothing (discard). nullptr where out_create would refuse or fail,
// and last_open_failure() says why. A FIFO is not opened, so not waited on.
OutFile* out_check(const char* dos_path, NameListing* listing = nullptr);
// For the archives: the file at the name (or none) is replaced only whole, by a new
// one that out_close puts in place once everything reached it and out_abandon gives
// up (archive_file.h); `lock`: the mailbox locks are taken around the rename. A name
// of standard output, a FIFO or a device is written directly, as out_create writes
// it. nullptr and last_open_failure() as out_create; a directory that cannot take
// the new file is named.
OutFile* out_replace(const char* dos_path, NameListing* listing, bool lock);
// out_check for a name out_replace would take: the checks it makes, and at the close
// the locks it would wait for.
OutFile* out_check_replace(const char* dos_path, NameListing* listing, bool lock);
// The line for standard error that says a replacement was given up: "NAME was left
// as it was", or "NAME was not made" where there was no file.
std::string out_left_line(const OutFile* file);
// A file this run opened itself (an archive it appends to), written from where its
// descriptor stands; the OutFile closes its own duplicate of the descriptor. Nothing
// is cut back by the OutFile: the one who opened it decides. nullptr on no memory.
OutFile* out_adopt(int fd, const char* dos_path, const std::string& host_path);
// A file that only counts what is written to it, for output that goes elsewhere (a
// maildir's messages are files of their own).
OutFile* out_counting(const char* dos_path, const std::string& host_path);
// What waits in the buffer is dropped: the file is being given up.
void out_drop_pending(OutFile* file);
// Whether one file per board may be named after this output name: not when its
// resolution comes to a standard stream (standard_streams.h), as the name itself or on
// its way. last_open_failure() then says why.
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
// Bytes as they stand, all of them at once: what is in the buffer is written first
// when they do not fit beside it, so the file always ends between two pieces (a
// piece longer than the buffer goes straight to the file). A file written only this
// way (whole_pieces set) and made by this run is cut back to the end of its last
// whole piece when a write fails part-way. 0, or -1 once a write failed.
int out_write_piece(OutFile* file, const char* bytes, std::size_t n);
// Room in the buffer where the next piece can be made in place: at least `least`
// bytes (what is pending is written first when fewer are left), all there is told in
// *room. nullptr where a piece must go through out_write_piece: a file written
// unbuffered or one piece at a time, a failed one, or a buffer smaller than `least`.
char* out_piece_room(OutFile* file, std::size_t least, std::size_t* room);
// Takes the n bytes made at out_piece_room's place as one whole piece, as
// out_write_piece would have taken them.
void out_commit_piece(OutFile* file, std::size_t n);
// From now on the file is written with out_write_piece alone (or pieces made in
// place): a failed write, and a signal that ends the run, cut a file made by this run
// back to its last whole piece.
// Into a pipe, a FIFO or a terminal, which cannot be cut back, each piece goes out by
// itself, and a signal that comes meanwhile ends the run after it
// (whole_piece_stream.h).
void out_keep_whole_pieces(OutFile* file);
int out_flush(OutFile* file);
// Flushes and closes (a replacement: puts the new file in place); -1 when anything
// written to the file failed, and then *failure (when given) says where and why; a
// replacement's old file is then as it was, except with out_close_after_rename: the
// new file is in place but its directory could not be made durable.
constexpr int out_close_after_rename = -2;
int out_close(OutFile* file, FileFailure* failure = nullptr);
// Gives the file up after an error or Esc: a replacement's old file stays as it was,
// any other file keeps what was written.
void out_abandon(OutFile* file);

}  // namespace cvx
