// The hidden name a run gives a file it makes beside another, ".NAME.cvx-PID" in
// NAME's directory: a new archive waiting for its rename, a dot-lock being made. The
// process number tells a leftover of a run that no longer runs (one ended by
// SIGKILL) from the file of a run still going.
#pragma once
#include <sys/types.h>
#include <string>

namespace cvx {

// The hidden name of this process beside the path.
std::string hidden_name_beside(const std::string& path);
std::string hidden_name_beside(const std::string& path, pid_t pid);

// Removes the hidden names beside the path whose process no longer runs; how many.
int remove_leftovers_beside(const std::string& path);

}  // namespace cvx
