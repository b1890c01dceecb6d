// The signals whose default ends the process and that a run may be sent (a shell's
// kill, Ctrl-C, a terminal hung up, a timer, a user's): those that the writing of
// whole pieces takes for a while (whole_pieces_guard.h, whole_piece_stream.h).
#pragma once
#include <csignal>

namespace cvx {

inline constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};

}  // namespace cvx
