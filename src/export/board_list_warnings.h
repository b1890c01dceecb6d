// The warnings of -B's board lists: numbers that select nothing or another board than
// they seem to, a board whose record MESSAGES.CV lacks, "1-3" read as two numbers.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/base_limits.h"

namespace cvx {

// What the warnings of one command line's board lists keep from list to list.
struct BoardListWarnings {
  int last_board_record = 0;                     // the base's board records end at this board
  std::vector<std::string>* warnings = nullptr;  // where they go, in order
  bool told_past_last[board_count + 1] = {};     // each board once, however often it is named
  std::size_t numbers_told = 0;                  // just after the last warning about a number; 0: none
};

// The warnings of one -B value, in the order of its numbers.
void warn_board_list(BoardListWarnings* state, const char* list);

}  // namespace cvx
