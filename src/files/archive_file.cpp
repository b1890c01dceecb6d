/*
 * Carries one replacement from start to finish in an ArchiveReplacement. archive_begin resolves
 * the name and opens the directory and the new file; the caller writes through r->fd; then
 * archive_commit moves the file into place, or archive_abandon drops it. The way-out slot in the
 * record follows the same path: it learns a hidden name before that name appears and is forgotten
 * once the name is renamed or removed. last_way is shared between calls, and errno is carried past
 * the cleanup so that callers can report it.
 */
#include "files/archive_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/hidden_names.h"
#include "files/link_target.h"
#include "platform/host_text.h"
#include "platform/signal_chain.h"
#include "platform/way_out_names.h"

namespace cvx {
namespace {

constexpr int new_file_flags = O_WRONLY | O_CLOEXEC;

std::string directory_refusal(const std::string& directory, int error) {
  return "cannot make a new file in its directory " + visible_host_text(directory) + ": " + std::strerror(error);
}

// How an unnamed file of a directory gets its name, found once per directory.
struct LinkWay {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
  bool unnamed = false;
  bool by_proc = false;
};
// One entry, keyed by device and inode, so beginning again in the same directory skips the probe;
// another directory replaces it.
LinkWay last_way;

// The /proc entry is itself a symbolic link, hence AT_SYMLINK_FOLLOW: without it linkat would try
// to link that entry and not the file behind it.
int link_unnamed(int fd, int directory_fd, const char* name, bool by_proc) {
  if (!by_proc) return ::linkat(fd, "", directory_fd, name, AT_EMPTY_PATH);
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), directory_fd, name, AT_SYMLINK_FOLLOW);
}

// Links a small unnamed file of the directory under the hidden name and removes it
// again: what works there now works for the archive at its end.
LinkWay probe_link_way(int directory_fd, const std::string& hidden) {
  LinkWay way;
  struct stat st;
  if (::fstat(directory_fd, &st) != 0) return way;
  if (last_way.known && last_way.device == st.st_dev && last_way.inode == st.st_ino) return last_way;
  way.device = st.st_dev;
  way.inode = st.st_ino;
  // Set before the probe, so a directory where no unnamed file can be made is remembered too and
  // not probed again.
  way.known = true;
  int probe = ::openat(directory_fd, ".", O_TMPFILE | new_file_flags, 0600);
  if (probe >= 0) {
    std::string name = base_name_of(hidden);
    int slot = remove_on_way_out(hidden.c_str());
    for (bool by_proc : {false, true}) {
      if (link_unnamed(probe, directory_fd, name.c_str(), by_proc) != 0) continue;
      ::unlinkat(directory_fd, name.c_str(), 0);
      way.unnamed = true;
      way.by_proc = by_proc;
      break;
    }
    forget_on_way_out(slot);
    ::close(probe);
  }
  last_way = way;
  return way;
}

// The old file's mode, and its owners as far as this user may give them.
void keep_owner_and_mode(int fd, const struct stat& old) {
  int given = 0;
  if (::geteuid() == 0) given = ::fchown(fd, old.st_uid, old.st_gid);
  else if (old.st_gid != ::getegid()) given = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  (void)given;  // a group the user is not in stays theirs
  // Comes after fchown, which can clear the set-user and set-group bits. The mask drops the file
  // type: 0100644 gives 0644.
  if (::fchmod(fd, old.st_mode & 07777) != 0) {
    // The file keeps the mode it was made with.
  }
}

// 0 when the user may make a new file in the directory, else the errno that says why not.
int new_file_error(const std::string& directory) {
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  // Making an entry needs both write and search permission; AT_EACCESS tests the effective user,
  // as the later open would.
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

void close_descriptor(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

std::string archive_left_line(const std::string& shown_name, bool existed) {
  return shown_name + (existed ? " was left as it was" : " was not made");
}

bool archive_sync_wanted() {
  const char* off = std::getenv("CVX_UNSAFE_NO_FSYNC");
  // An empty value counts as unset, so the syncs stay on.
  return !off || !*off;
}

int archive_check(const std::string& host_path, std::string* reason) {
  std::string target;
  if (follow_links(host_path, &target) != 0) return archive_failed;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return archive_not_regular;
  } else if (errno != ENOENT) {
    return archive_failed;
  }
  std::string directory = directory_of(target);
  int error = new_file_error(directory);
  if (error == 0) return archive_done;
  *reason = directory_refusal(directory, error);
  errno = error;
  return archive_failed;
}

// Overwrites *r at once, so a replacement still open in it must be committed or abandoned first,
// or its descriptors are lost. Failures before the directory is opened leave *reason untouched.
int archive_begin(const std::string& host_path, bool lock, const std::string& shown_name, ArchiveReplacement* r,
                  std::string* reason) {
  *r = ArchiveReplacement{};
  std::string target;
  if (follow_links(host_path, &target) != 0) return archive_failed;
  struct stat old;
  bool existed = ::stat(target.c_str(), &old) == 0;
  // Only ENOENT means there is no old file; after another error, such as EACCES, one may stand
  // there unseen.
  if (!existed && errno != ENOENT) return archive_failed;
  if (existed && !S_ISREG(old.st_mode)) return archive_not_regular;
  std::string directory = directory_of(target);
  int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd < 0) {
    int error = errno;
    *reason = directory_refusal(directory, error);
    errno = error;
    return archive_failed;
  }
  remove_leftovers_beside(target);
  r->path = target;
  r->existed = existed;
  r->lock = lock;
  r->directory_fd = directory_fd;
  std::string way_out_line = "cvx: " + archive_left_line(shown_name, existed) + "\n";
  // No path yet, only the line: an unnamed file vanishes by itself when its last descriptor
  // closes.
  r->way_out_slot = remove_on_way_out(nullptr, way_out_line.c_str());
  std::string hidden = hidden_name_beside(target);
  LinkWay way = probe_link_way(directory_fd, hidden);
  if (way.unnamed) {
    r->fd = ::openat(directory_fd, ".", O_TMPFILE | new_file_flags, 0666);
    r->unnamed = r->fd >= 0;
    r->link_by_proc = way.by_proc;
  }
  // Reached also when the probe worked but this open failed; unnamed is then false, so
  // archive_commit will not link.
  if (r->fd < 0) {
    std::string name = base_name_of(hidden);
    set_way_out_path(r->way_out_slot, hidden.c_str());
    r->fd = ::openat(directory_fd, name.c_str(), new_file_flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (r->fd < 0 && errno == EEXIST) {
      // Ours by its number, so a dead run's that had the same one.
      ::unlinkat(directory_fd, name.c_str(), 0);
      r->fd = ::openat(directory_fd, name.c_str(), new_file_flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    }
    // Set only once the file is ours, since archive_abandon unlinks whatever this names.
    if (r->fd >= 0) r->hidden = hidden;
  }
  if (r->fd < 0) {
    int error = errno;
    *reason = directory_refusal(directory, error);
    forget_on_way_out(r->way_out_slot);
    close_descriptor(&r->directory_fd);
    errno = error;
    return archive_failed;
  }
  // A new archive keeps 0666 less the umask.
  if (existed) keep_owner_and_mode(r->fd, old);
  return archive_done;
}

namespace {

// The locks on the file now at the name, if one is there: *lock_fd is then open.
int lock_old_file(ArchiveReplacement* r, MailboxLock* lock, int* lock_fd, std::string* reason) {
  struct stat st;
  // With nothing to replace, *lock_fd stays -1, and archive_commit then has no lock to release.
  if (::stat(r->path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return archive_done;
  *lock_fd = ::open(r->path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (*lock_fd < 0) *lock_fd = ::open(r->path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (*lock_fd < 0) return archive_done;  // gone meanwhile: nothing to lock
  std::string holder;
  int taken = take_mailbox_lock(r->path, *lock_fd, mailbox_lock_wait_ms(), lock, &holder);
  if (taken == mailbox_locked) return archive_done;
  int error = errno;
  close_descriptor(lock_fd);
  if (taken == mailbox_lock_held) {
    *reason = "another program keeps it locked (" + visible_host_text(holder) + ")";
    return archive_locked;
  }
  *reason = std::string("cannot lock it: ") + std::strerror(error);
  errno = error;
  return archive_failed;
}

}  // namespace

// Each failure before the rename goes through archive_abandon, with errno saved around it.
// *renamed stays false on full success as well, so only the return value tells success.
int archive_commit(ArchiveReplacement* r, std::string* reason, bool* renamed) {
  *renamed = false;
  bool sync = archive_sync_wanted();
  // The contents must reach the disk before the name does, or a crash after the rename could leave
  // the name on an incomplete file.
  if (sync && ::fsync(r->fd) != 0) {
    int error = errno;
    archive_abandon(r);
    errno = error;
    return archive_failed;
  }
  std::string hidden = r->unnamed ? hidden_name_beside(r->path) : r->hidden;
  std::string hidden_base = base_name_of(hidden);
  if (r->unnamed) {
    // Registered before the link exists, so a signal just after it still finds the name to remove.
    set_way_out_path(r->way_out_slot, hidden.c_str());
    int linked = link_unnamed(r->fd, r->directory_fd, hidden_base.c_str(), r->link_by_proc);
    if (linked != 0 && errno == EEXIST) {
      ::unlinkat(r->directory_fd, hidden_base.c_str(), 0);
      linked = link_unnamed(r->fd, r->directory_fd, hidden_base.c_str(), r->link_by_proc);
    }
    if (linked != 0) {
      int error = errno;
      *reason = directory_refusal(directory_of(r->path), error);
      archive_abandon(r);
      errno = error;
      return archive_failed;
    }
    r->hidden = hidden;
  }
  close_descriptor(&r->fd);

  MailboxLock lock;
  int lock_fd = -1;
  if (r->lock) {
    int locked = lock_old_file(r, &lock, &lock_fd, reason);
    if (locked != archive_done) {
      int error = errno;
      archive_abandon(r);
      errno = error;
      return locked;
    }
  }
  std::string name = base_name_of(r->path);
  int result = archive_done;
  int renamed_at;
  {
    // A signal between the rename and the forgetting of the way out's line would say
    // that the old file was left as it was.
    EndingSignalsHeld held;
    renamed_at = ::renameat(r->directory_fd, hidden_base.c_str(), r->directory_fd, name.c_str());
    if (renamed_at == 0) {
      forget_on_way_out(r->way_out_slot);
      r->way_out_slot = -1;
    }
  }
  if (renamed_at != 0) {
    int error = errno;
    archive_abandon(r);
    errno = error;
    result = archive_failed;
  } else {
    r->hidden.clear();
    // The rename stands by now, so a failure here is reported and not undone.
    if (sync && ::fsync(r->directory_fd) != 0) {
      *renamed = true;
      result = archive_failed;
    }
  }
  // Releasing the locks and closing may change errno.
  int error = errno;
  if (lock_fd >= 0) {
    release_mailbox_lock(&lock);
    ::close(lock_fd);
  }
  close_descriptor(&r->directory_fd);
  errno = error;
  return result;
}

// The unlink needs directory_fd, so that is closed last; the way out is forgotten only after the
// unlink, so a signal in between still removes the name.
void archive_abandon(ArchiveReplacement* r) {
  close_descriptor(&r->fd);
  if (!r->hidden.empty() && r->directory_fd >= 0) ::unlinkat(r->directory_fd, base_name_of(r->hidden).c_str(), 0);
  r->hidden.clear();
  forget_on_way_out(r->way_out_slot);
  r->way_out_slot = -1;
  close_descriptor(&r->directory_fd);
}

}  // namespace cvx
