// Opening an output file on the host without ever blocking for ever: a FIFO that has
// no reader yet is given a moment to get one (`cvx ... -OUT fifo & reader <fifo`).
#pragma once

namespace cvx {

// How long a FIFO without a reader is waited on.
constexpr int fifo_reader_wait_ms = 2000;

// open(2) of a host path with these flags (O_WRONLY and the like; a file it creates
// gets mode 0666 less the umask), the descriptor blocking as usual once open. A FIFO
// without a reader is tried again until one comes, for up to fifo_reader_wait_ms, or
// until Esc is pressed (other keys are thrown away, as during an export); it then
// fails with ENXIO. -1 on failure, with errno set.
int open_for_writing(const char* host_path, int flags);

}  // namespace cvx
