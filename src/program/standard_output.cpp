/*
 * Writes bytes to stdout and judges the result after the flush, since a buffered write may fail
 * only when the buffer is written out.
 */
#include "program/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "program/program.h"

namespace cvx {

int write_standard_output(const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "cvx: cannot write to standard output: %s\n", std::strerror(errno));
    return exit_error_shown;
  }
  return exit_ok;
}

}  // namespace cvx
