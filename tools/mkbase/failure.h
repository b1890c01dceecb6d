// mkbase stops at the first fault, naming the description's line while one is read.
#pragma once

#include <string>

namespace mkbase {

// Writes "mkbase: [FILE:LINE: ]WHAT DETAIL" to standard error and exits with status 1.
[[noreturn]] void fail(const char* what, const std::string& detail = "");

// The description line the faults that follow belong to; line 0 for none.
void fail_at_line(const char* description, int line);

}  // namespace mkbase
