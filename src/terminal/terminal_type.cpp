/*
 * Loads a terminal's description and frees it at once, keeping only the answer.
 */
#include "terminal/terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>

namespace cvx {

int terminal_type_found(const char* term) {
  int found = 0;
  // Cleared so a stale ENOMEM cannot yield -1.
  errno = 0;
  if (setupterm(term, STDOUT_FILENO, &found) == OK) {
    del_curterm(cur_term);
    return 1;
  }
  return errno == ENOMEM ? -1 : 0;
}

}  // namespace cvx
