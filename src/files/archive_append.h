// An archive appended to in place, the bytes already there never rewritten: before
// the first appended byte a hidden note beside it, ".NAME.cvx-update", records its
// length (and which file it is) and is made durable; a run that does not finish cuts
// the file back to that length and removes the note, and so does the next run when
// a killed one left the note behind. The file is made durable before the note goes.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace cvx {

struct ArchiveAppend {
  std::string path;  // the archive's host path
  std::string note;  // the note's host path
  int fd = -1;       // the archive, open for reading and writing
  uint64_t old_length = 0;
  dev_t device = 0;
  ino_t inode = 0;
  bool note_written = false;
  bool guarded = false;   // a signal that ends the run cuts the file back first
  int way_out_slot = -1;  // the line a signal's way out writes (way_out_names.h)
};

// The note's name for an archive at this host path.
std::string append_note_path(const std::string& path);

enum AppendResult { append_done = 0, append_failed = -1 };

// Opens the regular file at `path` to append to it (descriptor at its start, for
// reading it first). append_failed with errno set.
int append_open(const std::string& path, ArchiveAppend* a);
// Once the file is locked: a note left by a killed run cuts it back first, and
// *cut_from then gets the length it had (else it stays as it is).
int append_recover(ArchiveAppend* a, uint64_t* cut_from);
// What a dry run sees: the note that a real run would cut back to, if any (its
// length in *length); the file is not touched.
bool append_note_pending(const std::string& path, uint64_t* length);
// Before the first appended byte: the note, durable; from now on a signal that ends
// the run cuts the file back, removes the note and writes `way_out_line` (its whole
// text, line end included). The descriptor is placed at the file's old end.
int append_note(ArchiveAppend* a, const std::string& way_out_line);
// The appended bytes made durable, then the note removed (durably); closes nothing.
int append_commit(ArchiveAppend* a);
// The appended bytes cut away and the note removed; the file is as it was.
int append_abandon(ArchiveAppend* a);
// Closes the descriptor (after commit or abandon).
void append_close(ArchiveAppend* a);

}  // namespace cvx
