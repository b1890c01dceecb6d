/*
 * Adds a batch of messages to a maildir, taking back those already linked into new when one fails,
 * and lists and opens the messages there. maildir_open fills the MaildirFolder that the others
 * work on and, when it may make directories, holds an flock until maildir_close. maildir_write
 * puts files into tmp and notes their names; maildir_commit links them into new, and
 * maildir_abandon removes what is still noted from tmp. The first failure sticks: later writes and
 * commits are refused. maildir_check works from the path alone and makes nothing.
 */
#include "files/maildir_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "files/archive_file.h"

namespace cvx {
namespace {

constexpr long lock_retry_ms = 50;

const char* part_name(MaildirPart part) {
  switch (part) {
    case MaildirPart::tmp:
      return "tmp";
    case MaildirPart::fresh:
      return "new";
    case MaildirPart::current:
      return "cur";
  }
  return "tmp";
}

int part_fd(const MaildirFolder& f, MaildirPart part) {
  switch (part) {
    case MaildirPart::tmp:
      return f.tmp_fd;
    case MaildirPart::fresh:
      return f.new_fd;
    case MaildirPart::current:
      return f.cur_fd;
  }
  return -1;
}

// The part's directory, made when missing; its descriptor or -1.
int open_part(int directory_fd, const char* name) {
  if (::mkdirat(directory_fd, name, 0700) != 0 && errno != EEXIST) return -1;
  return ::openat(directory_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

// Tries at least once, even with a wait of 0. Running out of time leaves EWOULDBLOCK in errno, by
// which maildir_open tells a held lock from a real failure.
bool take_lock(int fd, int wait_ms) {
  long deadline = now_ms() + wait_ms;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (now_ms() >= deadline) {
      errno = EWOULDBLOCK;
      return false;
    }
    timespec pause{0, lock_retry_ms * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

// Reads errno, so it must be called before anything else can change it. Only the first failure's
// error and name are kept, since later ones may just follow from it.
void fail(MaildirFolder* f, const std::string& name) {
  if (!f->failed) {
    f->error = errno;
    f->failed_name = name;
  }
  f->failed = true;
}

bool write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, bytes, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write of 0 bytes sets no errno, so one is given here for fail to record.
      if (put == 0) errno = EIO;
      return false;
    }
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Trailing slashes do not count: "a/b/" gives "a", "/b" gives "/", and a bare "b" gives ".".
std::string parent_of(const std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  std::size_t slash = path.find_last_of('/', end);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int maildir_open(const std::string& path, int wait_ms, bool make, MaildirFolder* f, std::string* what) {
  f->path = path;
  *what = path;
  if (!make) {
    f->directory_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that does not exist counts as an empty one: its descriptors stay below 0, and
    // maildir_names then gives no names. A missing part is treated the same way.
    if (f->directory_fd < 0) return errno == ENOENT ? maildir_done : maildir_failed;
    f->tmp_fd = ::openat(f->directory_fd, "tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    f->new_fd = ::openat(f->directory_fd, "new", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    f->cur_fd = ::openat(f->directory_fd, "cur", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return maildir_done;
  }
  f->syncs = archive_sync_wanted();
  // Remembered so that maildir_unmake removes only a directory this call made.
  f->made = ::mkdir(path.c_str(), 0700) == 0;
  if (!f->made && errno != EEXIST) return maildir_failed;
  f->directory_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f->directory_fd < 0) return maildir_failed;
  // The lock belongs to this open directory, so directory_fd must stay open for as long as the
  // folder is written to.
  if (!take_lock(f->directory_fd, wait_ms)) return errno == EWOULDBLOCK ? maildir_locked : maildir_failed;
  for (MaildirPart part : {MaildirPart::tmp, MaildirPart::fresh, MaildirPart::current}) {
    int fd = open_part(f->directory_fd, part_name(part));
    if (fd < 0) {
      *what = path + "/" + part_name(part);
      return maildir_failed;
    }
    (part == MaildirPart::tmp ? f->tmp_fd : part == MaildirPart::fresh ? f->new_fd : f->cur_fd) = fd;
  }
  // Every part must take new names: checked now, before a message is made.
  for (MaildirPart part : {MaildirPart::tmp, MaildirPart::fresh}) {
    if (::faccessat(f->directory_fd, part_name(part), W_OK | X_OK, AT_EACCESS) != 0) {
      *what = path + "/" + part_name(part);
      return maildir_failed;
    }
  }
  return maildir_done;
}

int maildir_check(const std::string& path, std::string* what) {
  *what = path;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return maildir_failed;
    *what = parent_of(path);
    // With no folder yet, what counts is whether its parent would let one be made.
    return ::access(what->c_str(), W_OK | X_OK) == 0 ? maildir_done : maildir_failed;
  }
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return maildir_failed;
  }
  for (const char* part : {"tmp", "new", "cur"}) {
    std::string sub = path + "/" + part;
    if (::stat(sub.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        *what = sub;
        errno = ENOTDIR;
        return maildir_failed;
      }
      // The 'c' picks out cur, which needs no write access because messages go only into tmp and
      // new.
      if (part[0] != 'c' && ::access(sub.c_str(), W_OK | X_OK) != 0) {
        *what = sub;
        return maildir_failed;
      }
    } else if (errno != ENOENT || ::access(path.c_str(), W_OK | X_OK) != 0) {
      *what = errno == ENOENT ? path : sub;
      return maildir_failed;
    }
  }
  return maildir_done;
}

int maildir_names(const MaildirFolder& f, MaildirPart part, std::vector<std::string>* names) {
  names->clear();
  if (part_fd(f, part) < 0) return 0;
  // closedir closes the descriptor it was given, so it gets a duplicate and the folder keeps its
  // own. The two share one read position, hence the rewind before reading.
  int fd = ::dup(part_fd(f, part));
  if (fd < 0) return -1;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return -1;
  }
  ::rewinddir(dir);
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') names->emplace_back(entry->d_name);
  }
  int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0 ? 0 : -1;
}

int maildir_open_message(const MaildirFolder& f, MaildirPart part, const std::string& name) {
  return ::openat(part_fd(f, part), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
}

void maildir_remove_leftover(const MaildirFolder& f, const std::string& name) { ::unlinkat(f.tmp_fd, name.c_str(), 0); }

int maildir_write(MaildirFolder* f, const std::string& name, const char* bytes, std::size_t n) {
  if (f->failed) return -1;
  // O_EXCL makes a name already in tmp an error, so another file is never overwritten.
  int fd = ::openat(f->tmp_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    fail(f, "tmp/" + name);
    return -1;
  }
  // Noted as soon as the file exists, before its bytes are written, so that maildir_abandon also
  // removes a half-written one. A file that could not be created is not noted, as it may be
  // someone else's.
  f->written.push_back(name);
  bool ok = write_all(fd, bytes, n);
  int error = errno;
  // An error from close counts as a failed write, but does not replace the error of an earlier
  // one.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    errno = error;
    fail(f, "tmp/" + name);
    return -1;
  }
  return 0;
}

int maildir_commit(MaildirFolder* f) {
  if (f->failed) return -1;
  if (f->written.empty()) return 0;
  // One syncfs covers all the files written. It comes before the links, so that a crash does not
  // leave names in new whose contents never reached the disk.
  if (f->syncs && ::syncfs(f->tmp_fd) != 0) {
    fail(f, "tmp");
    return -1;
  }
  // All of the night's files go into new before any leaves tmp: should one not go,
  // those linked before it are taken out of new again, and the run leaves the
  // maildir as it was.
  std::size_t linked = 0;
  for (; linked < f->written.size(); ++linked) {
    const std::string& name = f->written[linked];
    // A link, unlike a rename, fails when the name is already in new instead of replacing that
    // message.
    if (::linkat(f->tmp_fd, name.c_str(), f->new_fd, name.c_str(), 0) != 0) {
      fail(f, "new/" + name);
      break;
    }
  }
  if (!f->failed && f->syncs && ::fsync(f->new_fd) != 0) fail(f, "new");
  if (f->failed) {
    // linked stopped at the name that failed: if the third link fails it is 2, and only names 0
    // and 1 are taken out. After a failed fsync it covers them all.
    for (std::size_t i = 0; i < linked; ++i) ::unlinkat(f->new_fd, f->written[i].c_str(), 0);
    if (f->syncs) ::fsync(f->new_fd);
    return -1;  // the files stay in tmp for maildir_abandon
  }
  // A run killed before these are gone leaves the names in tmp alone, which the
  // next run removes; the files stay in new.
  for (const std::string& name : f->written) ::unlinkat(f->tmp_fd, name.c_str(), 0);
  f->written.clear();
  if (f->syncs) ::fsync(f->tmp_fd);
  return 0;
}

// After a successful commit the list is empty and this does nothing. A recorded failure stays, so
// the folder takes no further writes.
void maildir_abandon(MaildirFolder* f) {
  for (const std::string& name : f->written) ::unlinkat(f->tmp_fd, name.c_str(), 0);
  f->written.clear();
}

// Closing directory_fd, the last in the list, gives up the lock. Each descriptor is reset to -1,
// so a second call is harmless.
void maildir_close(MaildirFolder* f) {
  for (int* fd : {&f->tmp_fd, &f->new_fd, &f->cur_fd, &f->directory_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// rmdir removes only empty directories, so a part that still holds a message stays, and so does
// the folder; the result is then false.
bool maildir_unmake(const MaildirFolder& f) {
  if (!f.made) return false;
  for (MaildirPart part : {MaildirPart::tmp, MaildirPart::fresh, MaildirPart::current}) {
    ::rmdir((f.path + "/" + part_name(part)).c_str());
  }
  return ::rmdir(f.path.c_str()) == 0;
}

}  // namespace cvx
