/*
 * Adds messages to an archive that is already there, or puts it back as it was when the run fails.
 * Opening resolves and checks the name, takes the locks and reads the archive into an index, all
 * kept in one UpdateTarget that the later calls share. For each message the index then tells
 * whether the archive holds it or which ID suffix it gets. A note of the old length must be on
 * disk before the first byte is appended; finishing commits and then unlocks, while abandoning
 * undoes the additions under the same locks. A dry run makes the checks and the index but writes
 * no note and commits nothing.
 */
#include "export/archive_update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "export/export_texts.h"
#include "files/archive_file.h"
#include "files/dos_path.h"
#include "files/link_target.h"
#include "files/standard_streams.h"
#include "formats/archive_reading.h"
#include "platform/files_read.h"
#include "platform/host_text.h"
#include "platform/operator_text.h"
#include "shell/failure_report.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

void refuse(const std::string& line) { show_error_box(create_output_text, line); }

// Callers pass either an errno value without a reason, or a reason in words, with 0 as the error.
void refuse_file(const char* action, const std::string& dos_name, const std::string& path, int error,
                 const char* reason = nullptr) {
  FileFailure failure{dos_name, path, error, reason};
  refuse(file_failure_line(action, failure));
}

const char* kind_of_archive(ExportFormat format) {
  switch (format) {
    case ExportFormat::jsonl:
      return "JSON Lines as CVX writes them";
    case ExportFormat::maildir:
      return "a maildir as CVX writes it";
    default:
      return "a mailbox as CVX writes it";
  }
}

// The refusal of an archive the reading did not take; true when it was one.
bool refused_reading(const UpdateTarget& t, const ArchiveReading& reading, const std::string& path) {
  switch (reading.verdict) {
    case ArchiveVerdict::archive:
      return false;
    // Messages are looked up by Message-ID stem, so IDs made by another rule could not be matched
    // with those of this run.
    case ArchiveVerdict::earlier_rule:
      refuse(t.shown + " was written with the earlier Message-ID rule: make one full export first");
      return true;
    case ArchiveVerdict::read_failed:
      refuse_file("cannot read", t.shown, path, reading.error);
      return true;
    case ArchiveVerdict::not_archive:
    case ArchiveVerdict::cut:
      break;
  }
  refuse(t.shown + " is not " + kind_of_archive(t.format) + ": " + reading.why + "; --update adds only to those");
  return true;
}

void refuse_locked(const UpdateTarget& t, const std::string& holder) {
  refuse("cannot update " + t.shown + ": another program keeps it locked (" + visible_host_text(holder) + ")");
}

// Everything the target holds given back: the locks first, the descriptors after
// them (closing any one of the file's would give up its fcntl lock early), `out`
// (when given) among them.
void close_target(UpdateTarget* t, OutFile* out) {
  if (t->locked) release_mailbox_lock(&t->lock);
  // Each flag is cleared as its part is given back, so the target can be opened again, as
  // lock_archive does when the name has moved on.
  t->locked = false;
  if (out) out_close(out);
  // Called for a maildir and a dry run too, which never open it, so append_close must accept an
  // unopened one.
  append_close(&t->append);
  if (t->folder_open) maildir_close(&t->folder);
  t->folder_open = false;
  if (t->read_fd >= 0) ::close(t->read_fd);
  t->read_fd = -1;
}

// Opens the file and takes the mailbox locks on it; should a full export have
// renamed a new file over the name meanwhile, the new one is opened and locked
// instead. 0, or -1 after the refusal.
int lock_archive(UpdateTarget* t, const std::string& dos_name, const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (append_open(path, &t->append) != append_done) {
      // Refused before append_close, which could change errno.
      refuse_file("cannot update", dos_name, path, errno);
      append_close(&t->append);
      return -1;
    }
    std::string holder;
    int taken = take_mailbox_lock(path, t->append.fd, mailbox_lock_wait_ms(), &t->lock, &holder);
    if (taken == mailbox_lock_held) {
      refuse_locked(*t, holder);
      append_close(&t->append);
      return -1;
    }
    if (taken != mailbox_locked) {
      refuse_file("cannot lock", dos_name, path, errno);
      append_close(&t->append);
      return -1;
    }
    t->locked = true;
    // Checked only once the lock is held: a rename just before that would leave the lock on a file
    // the name no longer leads to.
    if (!mailbox_lock_stale(path, t->lock)) return 0;
    close_target(t, nullptr);
  }
  refuse_file("cannot update", dos_name, path, 0, "the name kept changing while it was locked");
  return -1;
}

// The index calls this back when it needs a body's digest; `source` is the position in
// maildir_files that index_maildir gave the message. False when the file cannot be opened or read.
bool digest_maildir_file(void* context, uint32_t source, BodyDigest* digest) {
  auto* t = static_cast<UpdateTarget*>(context);
  const auto& file = t->maildir_files[source];
  int fd = maildir_open_message(t->folder, file.first, file.second);
  if (fd < 0) return false;
  bool read = digest_mail_file_body(fd, digest);
  ::close(fd);
  return read;
}

// Indexes by file name alone; bodies are left to digest_maildir_file. Names that are not in the
// form read_maildir_name takes are neither indexed nor removed.
void index_maildir(UpdateTarget* t) {
  std::vector<std::string> names;
  if (!t->dry_run && maildir_names(t->folder, MaildirPart::tmp, &names) == 0) {
    uint64_t stem;
    uint32_t suffix;
    // Only a run that was killed leaves one of these; the lock says none runs now.
    for (const std::string& name : names) {
      if (read_maildir_name(name.c_str(), &stem, &suffix)) maildir_remove_leftover(t->folder, name);
    }
  }
  // Mail readers move a message from new to cur once they have seen it, so both parts hold
  // archived messages.
  for (MaildirPart part : {MaildirPart::fresh, MaildirPart::current}) {
    if (maildir_names(t->folder, part, &names) != 0) continue;
    for (const std::string& name : names) {
      ArchivedMessage m;
      if (!read_maildir_name(name.c_str(), &m.stem, &m.suffix)) continue;
      // Taken before the name is added, so the first file gets 0 and the number is its position.
      m.source = static_cast<uint32_t>(t->maildir_files.size());
      t->maildir_files.emplace_back(part, name);
      index_archived(&t->index, m);
    }
  }
  t->index.digest_source = digest_maildir_file;
  // The index keeps this pointer, so the target must not move while the index is in use.
  t->index.digest_context = t;
}

UpdateOpen open_maildir(UpdateTarget* t, const std::string& dos_name, const std::string& path, OutFile** out) {
  std::string what;
  // Outside a dry run nothing is checked first, and the starting value lets maildir_open go ahead.
  int opened = t->dry_run ? maildir_check(path, &what) : maildir_done;
  if (opened == maildir_done) opened = maildir_open(path, mailbox_lock_wait_ms(), !t->dry_run, &t->folder, &what);
  if (opened == maildir_locked) {
    refuse(t->shown + " is locked: another cvx is adding to it");
  } else if (opened != maildir_done) {
    // `what` is the path that failed: the maildir itself is shown under its DOS name, anything
    // else under its own path.
    refuse_file("cannot make the maildir", what == path ? dos_name : what, what == path ? path : "", errno);
  }
  if (opened != maildir_done) {
    // Closed here because folder_open is not set yet, and close_target would pass the folder over.
    maildir_close(&t->folder);
    return UpdateOpen::refused;
  }
  t->folder_open = true;
  index_maildir(t);
  finish_index(&t->index);
  t->archived = t->index.messages.size();
  *out = out_counting(dos_name.c_str(), path);
  return UpdateOpen::opened;
}

// The mailbox or JSON Lines file at `path`, which is there: read into the index.
UpdateOpen open_file(UpdateTarget* t, const std::string& dos_name, const std::string& given, OutFile** out) {
  // A symbolic link leads to the archive: its note and its locks are beside the file.
  std::string path;
  if (follow_links(given, &path) != 0) {
    refuse_file("cannot update", dos_name, given, errno);
    return UpdateOpen::refused;
  }
  // No limit, unless a pending note or the opened archive gives a length below.
  uint64_t length = UINT64_MAX;
  int fd;
  if (t->dry_run) {
    // What the real run needs first: the file open for writing, then its directory
    // for the dot-lock and the note.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
      refuse_file("cannot update", dos_name, path, errno);
      return UpdateOpen::refused;
    }
    if (::faccessat(AT_FDCWD, directory_of(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      refuse_file("cannot lock", dos_name, path, errno);
      return UpdateOpen::refused;
    }
    fd = t->read_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      refuse_file("cannot read", dos_name, path, errno);
      return UpdateOpen::refused;
    }
    std::string holder;
    if (probe_mailbox_lock(path, mailbox_lock_wait_ms(), &holder) != mailbox_locked) {
      ::close(fd);
      t->read_fd = -1;
      refuse_locked(*t, holder);
      return UpdateOpen::refused;
    }
    uint64_t noted;
    // The real run would cut off what an unfinished update left, so it is not read here either:
    // with 5000 noted and 7200 bytes in the file, only 5000 count.
    if (append_note_pending(path, &noted)) length = noted;
  } else {
    if (lock_archive(t, dos_name, path) != 0) return UpdateOpen::refused;
    uint64_t cut_from = 0;
    // Only under the lock: the note of an update still running elsewhere would look like one left
    // behind.
    if (append_recover(&t->append, &cut_from) != append_done) {
      refuse_file("cannot update", dos_name, path, errno);
      close_target(t, nullptr);
      return UpdateOpen::refused;
    }
    if (cut_from != 0) {
      std::string line = t->shown + " was cut back from " + std::to_string(cut_from) + " to " +
                         std::to_string(t->append.old_length) +
                         " bytes, as it was before an update that did not finish";
      tell_operator({OperatorTextKind::report, 0, nullptr, line.c_str()});
    }
    // Read through the locked descriptor itself, since closing a second one on the same file would
    // give up the fcntl lock.
    fd = t->append.fd;
    length = t->append.old_length;
  }
  ArchiveReading reading = t->format == ExportFormat::jsonl ? read_jsonl_archive(fd, length, &t->index)
                                                            : read_mbox_archive(fd, length, &t->index);
  if (refused_reading(*t, reading, path)) {
    close_target(t, nullptr);
    return UpdateOpen::refused;
  }
  finish_index(&t->index);
  t->archived = reading.messages;
  // Set in a dry run as well, so the later steps test dry_run beside it.
  t->appending = true;
  // A real run writes through the locked descriptor, first moved to the old end, since the reading
  // may have left its offset elsewhere.
  if (t->dry_run) {
    *out = out_counting(dos_name.c_str(), given);
  } else {
    ::lseek(fd, static_cast<off_t>(t->append.old_length), SEEK_SET);
    *out = out_adopt(fd, dos_name.c_str(), given);
  }
  return UpdateOpen::opened;
}

// An update has to read the file, seek in it and cut it back, which these kinds do not allow. Null
// when none of them applies.
const char* not_appendable(const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
  if (S_ISSOCK(st.st_mode)) return "it is a socket";
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  return nullptr;
}

}  // namespace

// `*out` is set only when the result is `opened`. `full_export` means that there is no file yet to
// add to, and `refused` that the operator has been told why.
UpdateOpen open_update_target(UpdateTarget* t, ExportFormat format, const std::string& dos_name, NameListing* listing,
                              bool dry_run, OutFile** out) {
  t->format = format;
  t->dry_run = dry_run;
  t->shown = visible_dos_text(dos_name);
  std::string path;
  int resolved = listing ? resolve_dos_path_listed(dos_name.c_str(), listing, &path)
                         : resolve_dos_path(dos_name.c_str(), PathUse::write, &path);
  if (resolved != path_resolved) {
    note_unresolved(dos_name.c_str(), resolved);
    refuse(file_failure_line("cannot update", last_open_failure()));
    return UpdateOpen::refused;
  }
  t->host_shown = visible_host_text(path);
  bool maildir = format == ExportFormat::maildir;
  // Tested before stat, because a stream redirected to a file would pass as a regular file.
  if (standard_stream_named(path) != StandardStream::none) {
    refuse_file(maildir ? "cannot make the maildir" : "--update cannot append to", dos_name, path, 0,
                "it is a standard stream");
    return UpdateOpen::refused;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      refuse_file("cannot update", dos_name, path, errno);
      return UpdateOpen::refused;
    }
    // A missing maildir goes on, since maildir_open can make it.
    if (!maildir) return UpdateOpen::full_export;
  } else if (is_file_read(st)) {
    // Adding to it would change the base while it is being exported.
    refuse_file("cannot update", dos_name, path, 0, "it is a file of the message base");
    return UpdateOpen::refused;
  } else if (maildir ? !S_ISDIR(st.st_mode) : not_appendable(st) != nullptr) {
    refuse_file(maildir ? "cannot make the maildir" : "--update cannot append to", dos_name, path,
                maildir ? ENOTDIR : 0, maildir ? nullptr : not_appendable(st));
    return UpdateOpen::refused;
  }
  t->active = true;
  UpdateOpen opened = maildir ? open_maildir(t, dos_name, path, out) : open_file(t, dos_name, path, out);
  if (opened != UpdateOpen::opened) t->active = false;
  return opened;
}

// Returns 0 with `held` set or with a suffix given to the message, and -1 when its body cannot be
// read.
int update_holds(UpdateTarget* t, SourceMessage* message, bool* held) {
  *held = false;
  // The run made it already for the writer (an archive's writer always wants IDs).
  uint64_t stem = message->id.value;
  // Bodies are digested only when the stem is known, which spares new messages that work.
  if (index_has_stem(t->index, stem)) {
    BodyDigest plain, with_kludges;
    // Two digests, because the archive may hold the body with or without its kludge lines.
    if (digest_source_body(*message, &t->digests, &plain, &with_kludges) != 0) return -1;
    if (take_held(&t->index, stem, plain, with_kludges)) {
      *held = true;
      ++t->held;
      return 0;
    }
  }
  // A message that shares its stem with another but is not held still needs an ID of its own.
  message->id_suffix = take_next_suffix(&t->index, stem);
  return 0;
}

// To be called before anything is written to `out`: if the run is killed later, the note lets
// append_recover cut the file back. Once it is written, further calls return at once. A failure is
// recorded in `out` under the note's path, not the archive's.
int ready_to_add(UpdateTarget* t, OutFile* out) {
  if (!t->appending || t->dry_run || t->append.note_written) return 0;
  if (append_note(&t->append, "cvx: " + archive_left_line(t->host_shown, true) + "\n") == append_done) return 0;
  out->where.error = errno;
  out->where.host_path = t->append.note;
  out->failed = true;
  return -1;
}

int finish_update_target(UpdateTarget* t, OutFile* out, FileFailure* failure) {
  // Pending bytes go out first, or the commit would cover an incomplete file.
  bool failed = out_flush(out) != 0;
  if (failed) *failure = out->where;
  if (!failed && t->folder_open && !t->dry_run && maildir_commit(&t->folder) != 0) {
    errno = t->folder.error;
    *failure = FileFailure{t->shown, t->folder.path + "/" + t->folder.failed_name, t->folder.error, nullptr};
    failed = true;
  }
  if (!failed && t->appending && !t->dry_run && append_commit(&t->append) != append_done) {
    *failure = FileFailure{t->shown, t->append.path, errno, nullptr};
    failed = true;
  }
  if (failed) {
    // `failure` is filled in by now, as abandoning closes `out`.
    abandon_update_target(t, out);
    return -1;
  }
  // The file is durable: the locks can go.
  close_target(t, out);
  return 0;
}

void abandon_update_target(UpdateTarget* t, OutFile* out) {
  // Dropped first, so that closing `out` cannot write them after the file has been cut back.
  if (out) out_drop_pending(out);
  bool told = !t->dry_run;
  // Remembered here because close_target clears folder_open, and the folder is unmade only after
  // that.
  bool folder = t->folder_open && !t->dry_run;
  // Undone while the locks are still held, so no other program can add to the file in between.
  if (t->appending && !t->dry_run) append_abandon(&t->append);
  if (folder) maildir_abandon(&t->folder);
  if (out) out->failed = true;
  close_target(t, out);
  // A maildir that the night made goes with it.
  bool existed = !(folder && maildir_unmake(t->folder));
  if (told) {
    std::string line = archive_left_line(t->host_shown, existed);
    tell_operator({OperatorTextKind::report, 0, nullptr, line.c_str()});
  }
}

}  // namespace cvx
