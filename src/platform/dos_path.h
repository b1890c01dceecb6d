// DOS paths on the host. Both "\" and "/" separate components; a leading drive "X:"
// stands for the host directory named by the environment variable CVX_DRIVE_X, and
// a drive that is not mapped cannot be opened. A component that does not exist as
// written is matched without regard to case, so a BBS copied from DOS with upper-case
// names and one unpacked on Unix with lower-case names both work.
#pragma once
#include <string>

namespace cvx {

// The host path for a DOS path, or false when its drive is not mapped. For a file
// that is about to be created, a final component matching an existing file without
// regard to case names that file; otherwise the name stays as given.
bool resolve_dos_path(const char* dos_path, std::string* host_path);

}  // namespace cvx
