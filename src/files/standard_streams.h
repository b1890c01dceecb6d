// Output names that mean this process's own standard streams. A name counts by where
// it leads, not by how it is spelt: /dev/stdout, /dev/./stdout, /dev/fd/1,
// /proc/thread-self/fd/1, /proc/<cvx's number>/fd/1 or a link to any of them is
// descriptor 1, and a cron job's `-OUT /dev/stdout >> log` writes to the log as the
// shell opened it (appending, nothing emptied). A path that leads to the same file
// some other way (the log by its own name) is an ordinary output file.
#pragma once
#include <string>

namespace cvx {

enum class StandardStream { none, output, error };

// The standard stream a host path's resolution comes to: the path is followed name by
// name as the system follows it (each symbolic link read and followed, "." and ".."
// taken where they stand), and a step onto this process's own descriptor 1 or 2
// (/proc/self/fd/N, /proc/thread-self/fd/N, /proc/<pid>/fd/N and the task forms,
// which /dev/stdout, /dev/stderr and /dev/fd lead to) is that stream. none when no
// step is. *itself, when given, tells whether the path ends there (false for
// "/dev/stdout/" or "/dev/stdout/x", which go on past the descriptor).
StandardStream standard_stream_reached(const std::string& host_path, bool* itself = nullptr);

// The stream a resolved host path names as a whole: output for descriptor 1, error
// for descriptor 2, none for every other path.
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
