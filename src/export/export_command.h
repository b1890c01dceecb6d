// The EXPORT command: its options into the export criteria, then the export inside
// the progress window and the success box.
#pragma once

namespace cvx {

// Exit statuses of a run, as scripts see them.
constexpr int exit_ok = 0;
constexpr int exit_error_shown = 1;  // an "ERROR" or "FILE ERROR" box was shown
constexpr int exit_usage = 2;        // the command line could not be used

// The arguments after the command word. Everything it has to say goes in a box; the
// result says how it ended: exit_ok, exit_error_shown or exit_usage.
int run_export_command(int argc, const char* const* argv);

}  // namespace cvx
