// Opening an output file on the host without ever blocking for ever: a FIFO that has
// no reader yet is given a moment to get one (`cvx ... -OUT fifo & reader <fifo`).
#pragma once

namespace cvx {

// How long a FIFO without a reader is waited on.
constexpr int fifo_reader_wait_ms = 2000;
// What open_for_writing gives for a FIFO that got no reader (errno is ENXIO, which
// a socket or a device without its driver gives as well).
constexpr int fifo_without_reader = -2;

// open(2) of a host path with these flags (O_WRONLY and the like; a file it creates
// gets mode 0666 less the umask), the descriptor blocking as usual once open. A FIFO
// without a reader is tried again until one comes, for up to fifo_reader_wait_ms, or
// until Esc is pressed (other keys are thrown away, as during an export); it then
// fails with fifo_without_reader. -1 on any other failure, with errno set.
int open_for_writing(const char* host_path, int flags);

}  // namespace cvx
