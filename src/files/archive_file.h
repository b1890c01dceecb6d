// An archive replaced only whole: the new file is written beside the old one, made
// durable, and renamed over the old name once it is complete, so that a reader of the
// name sees the old file or the whole new one, and a run that does not finish leaves
// the old one exactly as it was (or no file where there was none).
//
// The new file is made unnamed (O_TMPFILE) where it can be linked into the directory
// afterwards (linkat with AT_EMPTY_PATH, else through /proc/self/fd; a probe before
// anything is written decides, so a link that fails never loses a finished file),
// otherwise under its hidden name (hidden_names.h). It gets its hidden name only to be
// renamed: a SIGKILL can leave that name only between the link and the rename, and
// every other way out removes it (way_out_names.h). It takes the old file's mode, and
// its group where the user belongs to it (as root, its owner as well). A symbolic link
// is followed: the file it names is replaced and the link stays. A file with several
// hard links loses its link to the others, which keep the old contents.
#pragma once
#include <sys/stat.h>

#include <string>

#include "files/mailbox_lock.h"

namespace cvx {

struct ArchiveReplacement {
  std::string path;           // the name replaced: the one given, its symbolic links followed
  std::string hidden;         // the new file's hidden name while it has one, else ""
  int fd = -1;                // the new file, open for writing at its start
  int directory_fd = -1;      // the directory both names are in
  bool unnamed = false;       // an O_TMPFILE file, linked at the end
  bool link_by_proc = false;  // ... through /proc/self/fd rather than AT_EMPTY_PATH
  bool existed = false;       // a file stood at the name when the new one was begun
  bool lock = false;          // the mailbox locks are taken around the rename
  int way_out_slot = -1;
};

enum ArchiveResult {
  archive_done = 0,
  archive_failed = -1,       // errno says why; *reason (when not empty) tells it whole
  archive_not_regular = -2,  // archive_begin: the name is a FIFO, a device...: write it directly
  archive_locked = -3,       // archive_commit: another program kept the mailbox locked
};

// Whether the fsyncs are made: always, unless CVX_UNSAFE_NO_FSYNC is set (for the
// benchmark's measure of what they cost, never for a real archive).
bool archive_sync_wanted();

// What is said when a replacement is given up, without "cvx: ": "NAME was left as it
// was", or "NAME was not made" where there was no file to replace.
std::string archive_left_line(const std::string& shown_name, bool existed);

// Begins the replacement of the file at host_path (or the making of one where there
// is none): the new file is open in r->fd. Should a signal end the run before
// archive_commit, archive_left_line of `shown_name` goes to standard error. `lock`:
// archive_commit takes the mailbox locks when a file is there to replace. Removes
// the leftovers of dead runs beside the name. On archive_failed, *reason names the
// directory that could not take the new file.
int archive_begin(const std::string& host_path, bool lock, const std::string& shown_name, ArchiveReplacement* r,
                  std::string* reason);
// For a dry run: what archive_begin would fail with (or archive_not_regular), making
// nothing: the name's directory must exist and let the user make a file in it.
int archive_check(const std::string& host_path, std::string* reason);
// Puts the finished new file in place: fsync, its hidden name, the locks
// (archive_locked after the wait, *reason naming the lock), rename over the name,
// fsync of the directory. Closes r->fd either way; on failure the old file is as it
// was, except when *renamed is set: the directory's fsync failed after the rename.
int archive_commit(ArchiveReplacement* r, std::string* reason, bool* renamed);
// Gives the new file up: the old one stays as it was.
void archive_abandon(ArchiveReplacement* r);

}  // namespace cvx
