#include "files/archive_append.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "files/archive_file.h"
#include "files/link_target.h"
#include "platform/signal_chain.h"
#include "platform/way_out_names.h"

namespace cvx {
namespace {

// What a signal that ends the run needs: plain values, read in the handler.
// SIGPIPE and SIGXFSZ as well, where they are not ignored (the program ignores them,
// so that a write fails instead).
const int appending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE, SIGXFSZ};
volatile sig_atomic_t guarded_fd = -1;
off_t guarded_length = 0;
char guarded_note[4096];
SignalChain chain;

void on_ending_signal(int signal_number) {
  int error = errno;
  int fd = guarded_fd;
  if (fd >= 0) {
    // Back to the old length, durable, and only then the note goes.
    if (::ftruncate(fd, guarded_length) == 0 && ::fsync(fd) == 0) ::unlink(guarded_note);
  }
  errno = error;
  pass_signal_on(&chain, signal_number);
}

void guard(const ArchiveAppend& a) {
  if (a.note.size() >= sizeof guarded_note) return;  // the note then stays for the next run
  std::memcpy(guarded_note, a.note.c_str(), a.note.size() + 1);
  guarded_length = static_cast<off_t>(a.old_length);
  guarded_fd = a.fd;
  sigset_t all;
  sigfillset(&all);
  chain_signals(&chain, appending_signals, on_ending_signal, all, SA_RESTART);
}

void forget_line(ArchiveAppend* a) {
  forget_on_way_out(a->way_out_slot);
  a->way_out_slot = -1;
}

void unguard() {
  guarded_fd = -1;
  unchain_signals(&chain);
}

int sync_directory_of(const std::string& path) {
  int fd = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int synced = ::fsync(fd);
  int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

struct Note {
  uint64_t length = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
};

constexpr char note_format[] = "cvx update note\nlength %" SCNu64 "\ndevice %" SCNu64 "\ninode %" SCNu64 "\n";

enum NoteRead { note_read, no_note, note_unreadable, note_incomplete };

// A note that is there but not whole was being written when its run was killed,
// before anything was appended: the note is durable before the first appended byte.
NoteRead read_note(const std::string& note, Note* n) {
  int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? no_note : note_unreadable;
  char text[256];
  ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got < 0) return note_unreadable;
  text[got] = '\0';
  return std::sscanf(text, note_format, &n->length, &n->device, &n->inode) == 3 ? note_read : note_incomplete;
}

int remove_note(const std::string& note) {
  if (::unlink(note.c_str()) != 0 && errno != ENOENT) return -1;
  return sync_directory_of(note);
}

}  // namespace

std::string append_note_path(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  return directory + "." + base_name_of(path) + ".cvx-update";
}

bool append_note_pending(const std::string& path, uint64_t* length) {
  Note n;
  struct stat st;
  if (read_note(append_note_path(path), &n) != note_read || ::stat(path.c_str(), &st) != 0) return false;
  if (n.device != static_cast<uint64_t>(st.st_dev) || n.inode != static_cast<uint64_t>(st.st_ino)) return false;
  if (static_cast<uint64_t>(st.st_size) < n.length) return false;
  *length = n.length;
  return true;
}

int append_open(const std::string& path, ArchiveAppend* a) {
  a->path = path;
  a->note = append_note_path(path);
  a->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (a->fd < 0) return append_failed;
  struct stat st;
  if (::fstat(a->fd, &st) != 0) return append_failed;
  a->device = st.st_dev;
  a->inode = st.st_ino;
  a->old_length = static_cast<uint64_t>(st.st_size);
  return append_done;
}

int append_recover(ArchiveAppend* a, uint64_t* cut_from) {
  struct stat st;
  if (::fstat(a->fd, &st) != 0) return append_failed;
  Note n;
  NoteRead found = read_note(a->note, &n);
  if (found == note_unreadable) return append_failed;  // not guessed at
  if (found == note_incomplete && remove_note(a->note) != 0) return append_failed;
  if (found == note_read) {
    // A note of this very file: a run that was killed while it appended.
    bool ours = n.device == static_cast<uint64_t>(st.st_dev) && n.inode == static_cast<uint64_t>(st.st_ino);
    // (A note of the length the file has: killed before it appended anything.)
    if (ours && static_cast<uint64_t>(st.st_size) > n.length) {
      if (::ftruncate(a->fd, static_cast<off_t>(n.length)) != 0 || ::fsync(a->fd) != 0) return append_failed;
      *cut_from = static_cast<uint64_t>(st.st_size);
      st.st_size = static_cast<off_t>(n.length);
    }
    // Otherwise the file was replaced, or cut by someone else since: the note tells
    // nothing of it any more.
    if (remove_note(a->note) != 0) return append_failed;
  }
  a->old_length = static_cast<uint64_t>(st.st_size);
  return append_done;
}

int append_note(ArchiveAppend* a, const std::string& way_out_line) {
  if (a->note_written) return append_done;
  if (::lseek(a->fd, static_cast<off_t>(a->old_length), SEEK_SET) < 0) return append_failed;
  // Guarded from before the note is made: a signal while it is written removes it.
  a->way_out_slot = remove_on_way_out(nullptr, way_out_line.c_str());
  guard(*a);
  a->guarded = true;
  int fd = ::open(a->note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    int error = errno;
    unguard();
    a->guarded = false;
    forget_line(a);
    errno = error;
    return append_failed;
  }
  char text[256];
  int n = std::snprintf(text, sizeof text, note_format, a->old_length, static_cast<uint64_t>(a->device),
                        static_cast<uint64_t>(a->inode));
  bool written = ::write(fd, text, static_cast<std::size_t>(n)) == n && (!archive_sync_wanted() || ::fsync(fd) == 0);
  int error = errno;
  ::close(fd);
  if (!written || (archive_sync_wanted() && sync_directory_of(a->note) != 0)) {
    if (written) error = errno;
    ::unlink(a->note.c_str());
    unguard();
    a->guarded = false;
    forget_line(a);
    errno = error;
    return append_failed;
  }
  a->note_written = true;
  return append_done;
}

int append_commit(ArchiveAppend* a) {
  if (!a->note_written) return append_done;
  if (archive_sync_wanted() && ::fsync(a->fd) != 0) return append_failed;
  {
    // The cut back and its line go together: a signal between them would say that
    // the file was left as it was, and leave it whole.
    EndingSignalsHeld held;
    if (a->guarded) unguard();
    a->guarded = false;
    forget_line(a);
  }
  if (remove_note(a->note) != 0) return append_failed;
  a->note_written = false;
  return append_done;
}

int append_abandon(ArchiveAppend* a) {
  if (!a->note_written) return append_done;
  int result = append_done;
  if (::ftruncate(a->fd, static_cast<off_t>(a->old_length)) != 0 || ::fsync(a->fd) != 0) result = append_failed;
  if (a->guarded) unguard();
  a->guarded = false;
  forget_line(a);
  // A file that could not be cut back keeps its note, for the next run to do it.
  if (result == append_done && remove_note(a->note) != 0) result = append_failed;
  if (result == append_done) a->note_written = false;
  return result;
}

void append_close(ArchiveAppend* a) {
  if (a->guarded) unguard();
  a->guarded = false;
  forget_line(a);
  if (a->fd >= 0) ::close(a->fd);
  a->fd = -1;
}

}  // namespace cvx
