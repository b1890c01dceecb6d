// The locks mail programs take on a mailbox, in the order they take them: the
// dot-lock NAME.lock beside it (made under a hidden name of its own and linked into
// place, which works over NFS too), then an fcntl write lock on the file. Whoever
// holds both may change the mailbox; cvx takes them around what it changes (the
// rename of a full export, the appending of an update) and gives them back at once.
//
// A locker that opened the mailbox before it took the locks must look again once it
// has them: a full export may have renamed a new file over the name meanwhile, and
// the locks it holds are then on a file that no longer has it (mailbox_lock_stale).
#pragma once
#include <string>

namespace cvx {

// How long a lock that another program holds is waited for, and how old a dot-lock
// must be to be taken for the leftover of a program that died with it (as
// dotlockfile takes it).
constexpr int lock_wait_ms = 10 * 1000;
constexpr int stale_dot_lock_seconds = 5 * 60;

struct MailboxLock {
  std::string dot_lock;  // NAME.lock while it is ours, else ""
  int fd = -1;           // the mailbox as the caller opened it; fcntl-locked while held
  int way_out_slot = -1;
};

enum MailboxLockResult {
  mailbox_locked = 0,
  mailbox_lock_held = -1,    // another program kept it past the wait: *holder names the lock
  mailbox_lock_failed = -2,  // a lock could not be made at all: errno says why
};

// The wait a run uses: lock_wait_ms, or CVX_LOCK_WAIT_MS (tests) when it is a number.
int mailbox_lock_wait_ms();

// Takes both locks on the mailbox at `path`, open as `fd` (for writing, or read-only
// for a file the run may not write: a read lock then). A dot-lock that is held is
// waited for, a stale one removed; if the fcntl lock cannot be had the dot-lock is
// given back and both are tried again, up to `wait_ms`. On mailbox_lock_held,
// *holder is "NAME.lock" or "an fcntl lock on NAME".
int take_mailbox_lock(const std::string& path, int fd, int wait_ms, MailboxLock* lock, std::string* holder);
// Gives back what is held (the fcntl lock, then the dot-lock); the caller closes fd.
void release_mailbox_lock(MailboxLock* lock);
// Whether the locks could be had within `wait_ms`, without taking or making
// anything (for a dry run): mailbox_locked, or mailbox_lock_held with *holder.
int probe_mailbox_lock(const std::string& path, int wait_ms, std::string* holder);
// The locked file is no longer the one the name gives (renamed over, or removed).
bool mailbox_lock_stale(const std::string& path, const MailboxLock& lock);

}  // namespace cvx
