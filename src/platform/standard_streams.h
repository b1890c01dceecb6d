// Output names that mean this process's own standard streams. Only three spellings
// of each count: a cron job's `-OUT /dev/stdout >> log` writes to the log as the
// shell opened it (appending, nothing emptied), while any other path, even one that
// leads to the same file, is an ordinary output file.
#pragma once
#include <string>

namespace cvx {

enum class StandardStream { none, output, error };

// Which stream a resolved host path names: /dev/stdout, /dev/fd/1 or
// /proc/self/fd/1 for standard output, /dev/stderr, /dev/fd/2 or /proc/self/fd/2
// for standard error, none for every other path.
StandardStream standard_stream_named(const std::string& host_path);

// The file descriptor 1 was open to when the program started, as a descriptor of its
// own on the same open file (same position, same append mode), close-on-exec. -1
// when it cannot be written to as an output file, *reason then saying why; errno
// is set where the system told it.
int share_standard_output(const char** reason);

// Why an output name that names a standard stream is refused: standard error
// always, standard output when it would be the base of one file per board. nullptr
// when the stream can take the output.
const char* standard_stream_refusal(StandardStream stream, bool one_file_per_board);

}  // namespace cvx
