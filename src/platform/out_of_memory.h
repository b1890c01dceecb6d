// The end of a run that lacks memory it cannot do without: the host gives back what
// it took (the terminal), one line "cvx: out of memory" goes to standard error, and
// the run ends with status 1. Memory that has a way round it (a buffer, a window) is
// asked for with pc_alloc and its absence handled where it is asked for.
#pragma once

namespace cvx {

constexpr int exit_out_of_memory = 1;

[[noreturn]] void out_of_memory();

// What gives back the terminal (or whatever else must not be left taken) before the
// run ends this way; it may be called while that was being taken or given back.
void set_out_of_memory_cleanup(void (*cleanup)());

// From here on, new that finds no memory ends the run as above instead of throwing
// (and new (std::nothrow) does the same, since it asks the same handler).
void end_run_when_new_fails();

}  // namespace cvx
