// The mode argument of open(2), for the preloaded libraries that stand in front of the
// C library's open: it is there only when the call may create a file.
#pragma once
#include <fcntl.h>
#include <sys/types.h>

#include <cstdarg>

namespace cvx::test {

inline mode_t open_mode(int flags, std::va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace cvx::test
