// What the EXPORT options asked for: the one program-wide record that the command
// line fills and the export engine reads.
#pragma once
#include <cstdint>
#include <string>

#include "platform/base_limits.h"

namespace cvx {

constexpr int name_pattern_size = 40;     // 39 characters and the terminator
constexpr int subject_pattern_size = 80;  // 79 characters and the terminator

struct ExportCriteria {
  uint8_t selected_boards[board_count];  // entry n-1 nonzero: board n is exported
  char from_pattern[name_pattern_size];  // upper case; empty: no condition
  char to_pattern[name_pattern_size];
  char subject_pattern[subject_pattern_size];
  char user_name[name_pattern_size];  // kept, read by nothing
  // As the operator spelled it, since a host file name keeps its case; the progress
  // window shows it in upper case, as DOS would. Not held to DOS's 80 bytes: the
  // host's own path limits apply.
  std::string output_name;
  int16_t first_number;  // 0: no lower bound
  int16_t last_number;   // 0: no upper bound
  bool include_kludges;
  bool multiple_files;
  bool group_threads;  // kept, read by nothing
};

// The option whose value the next argument supplies.
enum class PendingOption { none, boards, first, from, last, out, subject, to, user };

ExportCriteria& export_criteria();
// Everything zero, empty or off, as when the program starts.
void reset_export_criteria();

}  // namespace cvx
