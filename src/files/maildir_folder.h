// A maildir on the host, added to and never changed otherwise: DIR with tmp, new and
// cur (made when missing). A run writes each new message into tmp, makes them all
// durable at once (syncfs), links each into new under the same name (never over a
// file already there), makes new durable and then removes them from tmp: nothing
// half-written ever stands in new or cur, and a night whose files cannot all go into
// new leaves none of them there. The folder is locked against another cvx
// adding to it at the same time (flock on DIR, which mail readers do not take).
#pragma once
#include <string>
#include <vector>

namespace cvx {

struct MaildirFolder {
  std::string path;
  int directory_fd = -1;
  int tmp_fd = -1;
  int new_fd = -1;
  int cur_fd = -1;
  std::vector<std::string> written;  // this run's files in tmp, in the order written
  bool failed = false;
  int error = 0;            // errno of the first failure
  std::string failed_name;  // what it failed on: a file of the run, a directory
  bool syncs = true;        // durable writes (archive_sync_wanted, archive_file.h)
  bool made = false;        // DIR itself was made by this run
};

enum MaildirResult { maildir_done = 0, maildir_failed = -1, maildir_locked = -2 };

// Opens (making what is missing) and locks the maildir at `path`, waiting up to
// wait_ms for another cvx's lock; maildir_failed with errno and *what (the path
// that failed), maildir_locked when the wait ran out. Without `make` (a dry run's
// look) nothing is made or locked, and what is missing is taken as empty.
int maildir_open(const std::string& path, int wait_ms, bool make, MaildirFolder* folder, std::string* what);
// For a dry run: what maildir_open would fail with, making and locking nothing; a
// maildir that is not there yet is fine where its parent can take it.
int maildir_check(const std::string& path, std::string* what);
// The names in one of its parts ("tmp", "new" or "cur"), dot-files left out.
enum class MaildirPart { tmp, fresh, current };
int maildir_names(const MaildirFolder& folder, MaildirPart part, std::vector<std::string>* names);
// A file of new or cur, open for reading; -1 with errno.
int maildir_open_message(const MaildirFolder& folder, MaildirPart part, const std::string& name);
// Removes a file of tmp (a leftover of a run that was killed).
void maildir_remove_leftover(const MaildirFolder& folder, const std::string& name);
// One message into tmp under this name; 0, or -1 (and the folder failed) on failure.
int maildir_write(MaildirFolder* folder, const std::string& name, const char* bytes, std::size_t n);
// The run's files durable and put into new; 0, or -1 with the folder failed, none
// of them in new and all still in tmp for maildir_abandon.
int maildir_commit(MaildirFolder* folder);
// The run's files removed from tmp: the maildir is as it was.
void maildir_abandon(MaildirFolder* folder);
// Gives back the lock and the descriptors.
void maildir_close(MaildirFolder* folder);
// After maildir_abandon and maildir_close, a maildir that this run made is taken
// away again where it is still empty: true when DIR is gone.
bool maildir_unmake(const MaildirFolder& folder);

}  // namespace cvx
