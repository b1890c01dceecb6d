// What the program writes on standard output (the usage, the listing, a dry run's
// files), and the line that says so when standard output cannot take it.
#pragma once
#include <string>

namespace cvx {

// Writes the bytes as they are and flushes them; exit_ok, or exit_error_shown after
// the line on standard error.
int write_standard_output(const std::string& bytes);

}  // namespace cvx
