#include "files/mailbox_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "files/hidden_names.h"
#include "platform/way_out_names.h"

namespace cvx {
namespace {

constexpr long retry_ms = 100;

long now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

void pause_ms(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

std::string dot_lock_of(const std::string& path) { return path + ".lock"; }

// A dot-lock left by a program that died holding it: older than any holder keeps one.
bool is_stale(const struct stat& st) { return st.st_mtime + stale_dot_lock_seconds < std::time(nullptr); }

// Removes the dot-lock if it is stale; true when it was.
bool remove_if_stale(const std::string& dot) {
  struct stat st;
  if (::lstat(dot.c_str(), &st) != 0 || !is_stale(st)) return false;
  // The same file still, not one a live holder made since.
  struct stat again;
  if (::lstat(dot.c_str(), &again) != 0 || again.st_ino != st.st_ino || again.st_dev != st.st_dev) return false;
  return ::unlink(dot.c_str()) == 0 || errno == ENOENT;
}

enum DotLock { dot_lock_made = 0, dot_lock_taken = 1, dot_lock_failed = -1 };

// The dot-lock made under a hidden name and linked into place: the link either makes
// it or finds it there, atomically, even where O_EXCL cannot be trusted (NFS). On
// dot_lock_made the slot names the dot-lock.
int make_dot_lock(const std::string& dot, int* slot) {
  std::string unique = hidden_name_beside(dot);
  *slot = remove_on_way_out(unique.c_str());
  int fd = ::open(unique.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 && errno == EEXIST) {
    // Only a dead process of the same number left it.
    ::unlink(unique.c_str());
    fd = ::open(unique.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  }
  if (fd < 0) {
    int error = errno;
    forget_on_way_out(*slot);
    errno = error;
    return dot_lock_failed;
  }
  // Its holder, as other programs write it.
  std::string pid = std::to_string(::getpid()) + "\n";
  ssize_t put = ::write(fd, pid.data(), pid.size());
  (void)put;
  ::close(fd);
  int made = ::link(unique.c_str(), dot.c_str());
  int error = errno;
  struct stat st;
  // Over NFS a link that was made can still report a failure; the count tells.
  bool ours = made == 0 || (error != EEXIST && ::stat(unique.c_str(), &st) == 0 && st.st_nlink == 2);
  if (ours) set_way_out_path(*slot, dot.c_str());
  ::unlink(unique.c_str());
  if (ours) return dot_lock_made;
  forget_on_way_out(*slot);
  *slot = -1;
  if (error == EEXIST) return dot_lock_taken;
  errno = error;
  return dot_lock_failed;
}

bool write_lock_free(int fd, short type) {
  struct flock whole {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  return ::fcntl(fd, F_SETLK, &whole) == 0;
}

short lock_type_for(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
}

std::string fcntl_holder(const std::string& path) { return "an fcntl lock on " + path; }

}  // namespace

int mailbox_lock_wait_ms() {
  const char* value = std::getenv("CVX_LOCK_WAIT_MS");
  if (!value || !*value) return lock_wait_ms;
  char* end = nullptr;
  long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 3600L * 1000) return lock_wait_ms;
  return static_cast<int>(ms);
}

int take_mailbox_lock(const std::string& path, int fd, int wait_ms, MailboxLock* lock, std::string* holder) {
  std::string dot = dot_lock_of(path);
  remove_leftovers_beside(dot);
  long deadline = now_ms() + wait_ms;
  for (;;) {
    std::string held_by;
    int slot = -1;
    int made = make_dot_lock(dot, &slot);
    if (made == dot_lock_failed) return mailbox_lock_failed;
    if (made == dot_lock_made) {
      if (write_lock_free(fd, lock_type_for(fd))) {
        lock->dot_lock = dot;
        lock->fd = fd;
        lock->way_out_slot = slot;
        return mailbox_locked;
      }
      int error = errno;
      ::unlink(dot.c_str());
      forget_on_way_out(slot);
      if (error != EAGAIN && error != EACCES) {
        errno = error;
        return mailbox_lock_failed;
      }
      held_by = fcntl_holder(path);
    } else {
      if (remove_if_stale(dot)) continue;
      held_by = dot;
    }
    long left = deadline - now_ms();
    if (left <= 0) {
      *holder = held_by;
      return mailbox_lock_held;
    }
    pause_ms(left < retry_ms ? left : retry_ms);
  }
}

void release_mailbox_lock(MailboxLock* lock) {
  if (lock->fd >= 0) {
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(lock->fd, F_SETLK, &whole);
  }
  if (!lock->dot_lock.empty()) ::unlink(lock->dot_lock.c_str());
  forget_on_way_out(lock->way_out_slot);
  *lock = MailboxLock{};
}

int probe_mailbox_lock(const std::string& path, int wait_ms, std::string* holder) {
  std::string dot = dot_lock_of(path);
  long deadline = now_ms() + wait_ms;
  for (;;) {
    std::string held_by;
    struct stat st;
    if (::lstat(dot.c_str(), &st) == 0 && !is_stale(st)) {
      held_by = dot;
    } else {
      int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return mailbox_locked;  // nothing there to lock
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      bool free = ::fcntl(fd, F_GETLK, &whole) != 0 || whole.l_type == F_UNLCK;
      ::close(fd);
      if (free) return mailbox_locked;
      held_by = fcntl_holder(path);
    }
    long left = deadline - now_ms();
    if (left <= 0) {
      *holder = held_by;
      return mailbox_lock_held;
    }
    pause_ms(left < retry_ms ? left : retry_ms);
  }
}

bool mailbox_lock_stale(const std::string& path, const MailboxLock& lock) {
  struct stat named, locked;
  if (lock.fd < 0 || ::fstat(lock.fd, &locked) != 0 || ::stat(path.c_str(), &named) != 0) return true;
  return named.st_dev != locked.st_dev || named.st_ino != locked.st_ino;
}

}  // namespace cvx
