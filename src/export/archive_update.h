// An export that adds to an archive rather than writing it anew: --update of a
// mailbox or JSON Lines file, and every maildir export. The archive is read first
// into an index of its messages' ID stems, suffixes and body digests; a message of
// the selection it holds is passed over, any other is added (appended to the file,
// or a file of its own in the maildir) under the next free suffix of its stem. A
// run that does not finish leaves the archive as it was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "export/message_source.h"
#include "export/run_settings.h"
#include "files/archive_append.h"
#include "files/mailbox_lock.h"
#include "files/maildir_folder.h"
#include "files/out_file.h"
#include "formats/archive_index.h"

namespace cvx {

struct NameListing;

struct UpdateTarget {
  ExportFormat format = ExportFormat::mbox;
  bool dry_run = false;
  bool active = false;     // an archive is being added to (else a full export writes the file)
  bool appending = false;  // an mbox or JSON Lines file, appended to in place
  std::string shown;       // the name as the operator gave it
  std::string host_shown;  // its host path, as the line that says it was left names it
  ArchiveIndex index;
  ArchiveAppend append;
  MailboxLock lock;
  bool locked = false;
  int read_fd = -1;  // a dry run's look at the file
  MaildirFolder folder;
  bool folder_open = false;
  // A maildir's files by their index source: the part and the name.
  std::vector<std::pair<MaildirPart, std::string>> maildir_files;
  BodyDigests digests;
  unsigned long held = 0;      // messages of the selection the archive held
  unsigned long archived = 0;  // messages the archive held before the run
};

enum class UpdateOpen { opened, full_export, refused };

// Opens the archive named by the DOS name for adding to (a dry run reads it and
// opens nothing for writing), reads its index and gives the OutFile its messages go
// to (for a maildir one that only counts). full_export: the file is not there yet,
// and is made as a full export makes it. refused: after the error box, nothing
// touched.
UpdateOpen open_update_target(UpdateTarget* target, ExportFormat format, const std::string& dos_name,
                              NameListing* listing, bool dry_run, OutFile** out);
// Whether the archive holds the message, whose ID stem is made, already (then counted
// as held); otherwise its ID's suffix is set for the writer. -1 when its text cannot
// be read whole.
int update_holds(UpdateTarget* target, SourceMessage* message, bool* held);
// Before the first added message: the note of the old length, durable. -1 with the
// failure in out->where.
int ready_to_add(UpdateTarget* target, OutFile* out);
// The run went to its end: what was added made durable. Closes the file; -1 with
// *failure on a write error, after which the archive is as it was.
int finish_update_target(UpdateTarget* target, OutFile* out, FileFailure* failure);
// The run failed or was stopped by Esc: what was added is taken away and the
// archive is as it was, which standard error is told.
void abandon_update_target(UpdateTarget* target, OutFile* out);

}  // namespace cvx
