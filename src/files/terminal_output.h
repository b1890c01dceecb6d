// Whether an output name leads to a terminal that the program also draws on: an export
// written there would go onto the full screen and be lost with it when the terminal is
// given back.
#pragma once

namespace cvx {

// Whether the DOS path, resolved for writing, is the terminal on descriptor fd: the
// same device (/dev/stdout, /dev/pts/N, /proc/self/fd/0 when standard input is that
// terminal too), or /dev/tty when the controlling terminal is that one. false for
// anything else, and for a name that does not resolve or is not there.
bool out_name_is_terminal(const char* dos_path, int fd);

}  // namespace cvx
