// Why a file could not be opened, read or written, as the operator's error line
// tells it, shared by the input and the output files.
#pragma once
#include <string>

namespace cvx {

// Where a file operation failed and why, for the operator's error line: the DOS path
// as the program formed it, the host path it came to ("" when there is none: its
// drive is not mapped, or its spelling is ambiguous), and the system's error number,
// or a reason of our own where the system has none.
struct FileFailure {
  std::string dos_path;
  std::string host_path;
  int error = 0;
  const char* reason = nullptr;
  std::string reason_text = {};  // a reason made for this failure, told over `reason`
  const char* action = nullptr;  // what failed, where it is not what the caller was doing
};

// Why the last in_open or out_create that failed did.
const FileFailure& last_open_failure();
// For the file modules: notes why an open failed, or why a DOS path has no host path
// (result: what resolve_dos_path gave).
void note_open_failure(const char* dos_path, const std::string& host_path, int error, const char* reason = nullptr);
void note_unresolved(const char* dos_path, int result);
// The same with a reason made for this failure.
void note_open_failure_text(const char* dos_path, const std::string& host_path, int error, std::string reason);

}  // namespace cvx
