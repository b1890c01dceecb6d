// The export itself: the board walk through the message index, the number range and
// text criteria, and the messages that pass written to one file or one per board.
#pragma once
#include <string>

#include "records/records.h"

namespace cvx {

// Large enough that the writes cost little more than the copy into the file.
constexpr std::size_t output_buffer_bytes = 256 * 1024;

// Reads export_criteria(), run_settings() and the open files of message_base() once
// and hands them down; fills export_result(). 0 when it went through all boards or
// was stopped by Esc; -1 after showing its error box.
int export_messages();

// Board n's file name from the output name: the base cut to six characters, then
// the board number in three digits, the extension (at most four with its dot, or
// whole) after.
void make_board_file_name(const char* output_name, int board, std::string* name, bool whole_extension = false);

// Whether the upper-case pattern occurs in the field's text, compared with the field's
// letters a to z in upper case.
bool field_contains(int count, const char* chars, const char* pattern);
template <int capacity>
bool field_contains(const PrefixedText<capacity>& field, const char* pattern) {
  return field_contains(field.count, field.chars, pattern);
}

}  // namespace cvx
