// One run of the program from start to exit: the DOS screen saved, the title screen
// and notices, then the help or the BBS files and the command, and everything put back.
#pragma once

namespace cvx {

// Exit status when the full-screen window cannot be opened (no memory, -1 as 8 bits).
constexpr int exit_no_screen = 255;

// argv[0] is the program's name, argv[1] the command word. Returns the exit status.
int run_program(int argc, const char* const* argv);

}  // namespace cvx
