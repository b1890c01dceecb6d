#include "platform/out_of_memory.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

#include "platform/way_out_names.h"

namespace cvx {
namespace {
void (*cleanup_before_exit)() = nullptr;
}  // namespace

void set_out_of_memory_cleanup(void (*cleanup)()) { cleanup_before_exit = cleanup; }

void out_of_memory() {
  // Giving the terminal back may itself need memory and fail again: only once.
  static bool ending = false;
  if (!ending && cleanup_before_exit) {
    ending = true;
    cleanup_before_exit();
  }
  // A hidden new archive or a dot-lock is not left behind.
  remove_way_out_names();
  static const char line[] = "cvx: out of memory\n";
  if (::write(STDERR_FILENO, line, sizeof line - 1) < 0) {
    // Nobody is left to tell.
  }
  // Nothing more is run: whatever else would run at exit could need memory again.
  std::_Exit(exit_out_of_memory);
}

void end_run_when_new_fails() { std::set_new_handler(out_of_memory); }

}  // namespace cvx
