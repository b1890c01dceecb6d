// The lines for standard error that tell a failure, in the form Unix tools use:
// what failed, the DOS path as the program formed it, the host path it came to, and
// the system's reason. Each goes with the error box that tells the same failure.
#pragma once
#include <string>

#include "files/file_failure.h"

namespace cvx {

// "C:\BBS\MSGTXT.BBS (/srv/bbs/MSGTXT.BBS)": the host path only where it says more.
std::string failure_paths(const FileFailure& failure);
// "cannot open C:\BBS\MSGTXT.BBS (/srv/bbs/MSGTXT.BBS): No such file or directory",
// with `action` "cannot open" (the failure's own action, when it has one, instead);
// an unmapped drive names the variable to set.
std::string file_failure_line(const std::string& action, const FileFailure& failure);
// A file that ends before the records it should hold, or whose read failed.
std::string short_file_line(const FileFailure& failure);

extern const char out_of_memory_error_line[];

}  // namespace cvx
