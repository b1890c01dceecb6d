// The EXPORT command line into the export criteria: the option table with its
// prefix rules, values for the option waiting for one, the board list and numbers.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "export/criteria.h"

namespace cvx {

// What the parse made of one argument of the command line.
enum class ArgumentRole {
  value,         // taken by the option that waited for it
  value_option,  // an option that waits for a value
  flag_option,   // -KLUDGE, -MULTIPLE, -THREADS
  no_option,     // begins with "-" and matches no option: ignored
};
struct ParsedArgument {
  const char* text;
  ArgumentRole role;
  PendingOption option;  // a value's option, or the one a value option waits for
};

// Takes every argument in order into the criteria. 0, or -1 at a value that no option
// waits for (the rest is then not looked at), whose index *unclaimed gets. An option
// left waiting is dropped. *parsed, when given, gets each argument taken, in order.
int parse_export_arguments(int argc, const char* const* argv, ExportCriteria* criteria, int* unclaimed = nullptr,
                           std::vector<ParsedArgument>* parsed = nullptr);

// An argument beginning with "-": its effect on the criteria and the next state;
// *role, when given, gets what it was.
PendingOption apply_option(const char* argument, PendingOption pending, ExportCriteria* criteria,
                           ArgumentRole* role = nullptr);
// A value for the waiting option; `pending` must not be none.
void apply_value(const char* value, PendingOption pending, ExportCriteria* criteria);

// "*" selects every board; numbers in C's forms (decimal, 0 octal, 0x hexadecimal)
// select board n for a low 16 bits of 1..200; any one character separates numbers.
void apply_board_list(const char* list, uint8_t* selected_boards);

// One item of a board list as it is read: "*", or a number and where it stands.
struct BoardListItem {
  bool all = false;             // "*"
  const char* start = nullptr;  // the number's first character after blanks
  const char* end = nullptr;    // the first character that did not continue it
  long value = 0;               // as read, held to the PC's 32 bits
  int base = 10;                // 8, 10 or 16, from the number's own form
  int16_t board = 0;            // its low 16 bits, signed: a board when 1..200
};
// Reads the list item by item exactly as apply_board_list does.
void read_board_list(const char* list, const std::function<void(const BoardListItem&)>& take);
// The blanks a number may start with, as C's number readers skip them.
bool is_c_space(char c);
// Leading blanks, a sign, digits; the low 16 bits as a signed number; no digits: 0.
int16_t read_decimal16(const char* text);

}  // namespace cvx
