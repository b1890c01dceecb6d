// One run of the program from start to exit: the DOS screen saved, the title screen
// and notices, then the help or the BBS files and the command, and everything put back.
#pragma once

#include "platform/out_of_memory.h"

namespace cvx {

// Exit statuses of a run, as scripts see them.
constexpr int exit_ok = 0;
constexpr int exit_error_shown = 1;  // an "ERROR" or "FILE ERROR" box was shown
constexpr int exit_usage = 2;        // the command line could not be used
// CVX_TEXT or CVX_TRANSCRIPT holds a value the program does not know: refused like
// a command line that cannot be used.
constexpr int exit_bad_environment = exit_usage;
// The platform ends a run that lacks memory it cannot do without by itself, with
// the status of an error told.
static_assert(exit_out_of_memory == exit_error_shown);
// The full-screen window could not be opened for want of memory: its result, -1,
// as the 8 bits a DOS exit status holds.
constexpr int exit_no_screen = 255;

// The command word selects EXPORT: its first two characters are "EX", ASCII letters
// folded; "E" alone does not match.
bool is_export_word(const char* word);

// argv[0] is the program's name, argv[1] the command word. Returns the exit status.
int run_program(int argc, const char* const* argv);

}  // namespace cvx
