// Whether an EXPORT command line writes its one output file onto the terminal that the
// full screen would be drawn on: such a run draws no screen, as in a script, so that
// the export stays on the shell's screen where the operator reads it.
#pragma once

namespace cvx {

// The whole command line (the program's name, the command word, its options) as the
// program gets it, and the terminal's descriptor. Reads the options as EXPORT reads
// them, without showing or keeping anything.
bool export_writes_on_terminal(int argc, const char* const* argv, int terminal_fd);

}  // namespace cvx
