// The files this run has opened for reading, known by device and inode. An output
// file is never one of them: emptying it would destroy the message base, whatever
// spelling, case or link led the output name there.
#pragma once
#include <sys/stat.h>

namespace cvx {

// Notes the file with this status as read by this run.
void remember_file_read(const struct stat& status);
// Whether the file with this status is one this run has read.
bool is_file_read(const struct stat& status);
// A new run: nothing has been read.
void forget_files_read();

}  // namespace cvx
