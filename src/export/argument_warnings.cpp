#include "export/argument_warnings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "export/board_list_warnings.h"
#include "export/export_options.h"
#include "export/warnings.h"
#include "platform/ascii.h"
#include "platform/host_text.h"

namespace cvx {
namespace {

// Passes over leading spaces and one sign, so " +5" has digits while "-x" and an empty text have
// none.
bool has_digits(const char* text) {
  while (is_c_space(*text)) ++text;
  if (*text == '+' || *text == '-') ++text;
  return is_ascii_digit(*text);
}

// -FIRST and -LAST read decimal digits up to the first other character and keep the
// low 16 bits: a value that reads as another number than it shows is named, with the
// number it is read as; "" for one that reads as it looks.
std::string bound_warning(PendingOption option, const char* value) {
  std::string given =
      warning_text({option == PendingOption::first ? "-FIRST" : "-LAST", " '", visible_dos_text(value), "'"});
  if (!has_digits(value)) return given + " has no digits: taken as 0, no bound";
  const char* p = value;
  while (is_c_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  long magnitude = 0;  // held below a million: enough to know it is out of range
  for (; is_ascii_digit(*p); ++p) magnitude = std::min(magnitude * 10 + (*p - '0'), 1000000L);
  const char* rest = p;
  while (is_c_space(*rest)) ++rest;
  std::string ends;
  if (*rest != '\0') {
    bool hex = p - digits == 1 && *digits == '0' && (*p == 'x' || *p == 'X') &&
               std::isxdigit(static_cast<unsigned char>(p[1]));
    ends = warning_text({hex ? "hexadecimal is not read, " : "", "the number ends before '", visible_dos_text(p), "'"});
  }
  long number = negative ? -magnitude : magnitude;
  bool outside = number < INT16_MIN || number > INT16_MAX;
  int16_t read = read_decimal16(value);
  // Messages are numbered from 1: a bound below that lets every one through, or none.
  bool last = option == PendingOption::last;
  std::string_view below = read >= 0 ? ""
                           : last    ? "below every message number: nothing can match"
                                     : "below every message number: no bound";
  if (ends.empty() && !outside) return last && read < 0 ? warning_text({given, ": ", below}) : "";
  return warning_text({given, ": ", ends, !ends.empty() && outside ? "; " : "",
                       outside ? "outside -32768 to 32767, its low 16 bits are kept" : "", ": read as ",
                       std::to_string(read), read == 0 ? ", no bound" : "", read < 0 ? ", " : "", below});
}

// Whether the value option at `at` gets its value: a flag or an argument that is no
// option leaves it waiting, another value option takes its place.
bool gets_value(const std::vector<ParsedArgument>& parsed, std::size_t at) {
  for (std::size_t i = at + 1; i < parsed.size(); ++i) {
    if (parsed[i].role == ArgumentRole::value) return true;
    if (parsed[i].role == ArgumentRole::value_option) return false;
  }
  return false;
}

}  // namespace

bool criteria_select_nothing(const ExportCriteria& criteria) {
  bool any_selected = false;
  for (uint8_t selected : criteria.selected_boards) any_selected = any_selected || selected;
  return !any_selected || criteria.last_number < 0 ||
         (criteria.first_number != 0 && criteria.last_number != 0 && criteria.first_number > criteria.last_number);
}

std::vector<std::string> export_argument_warnings(const std::vector<ParsedArgument>& parsed,
                                                  const ExportCriteria& criteria, int last_board_record,
                                                  const std::vector<const char*>& named) {
  std::vector<const char*> told = named;
  std::vector<char> without_value(parsed.size(), 0);
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    if (parsed[i].role != ArgumentRole::value_option || gets_value(parsed, i)) continue;
    without_value[i] = 1;
    if (i + 1 < parsed.size()) told.push_back(parsed[i + 1].text);
  }

  std::vector<std::string> warnings;
  BoardListWarnings boards;
  boards.last_board_record = last_board_record;
  boards.warnings = &warnings;
  bool any_board_option = false;
  // Just after the last warning about a -B without a value or one of its numbers; 0: none.
  std::size_t board_warnings_end = 0;
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const ParsedArgument& given = parsed[i];
    switch (given.role) {
      case ArgumentRole::value:
        if (given.option == PendingOption::boards) {
          warn_board_list(&boards, given.text);
          board_warnings_end = std::max(board_warnings_end, boards.numbers_told);
        } else if (given.option == PendingOption::first || given.option == PendingOption::last) {
          std::string warning = bound_warning(given.option, given.text);
          if (!warning.empty()) warnings.push_back(warning);
        }
        break;
      case ArgumentRole::value_option:
        any_board_option = any_board_option || given.option == PendingOption::boards;
        if (without_value[i]) {
          // As typed: -LIST, say, is -LAST.
          warnings.push_back(i + 1 < parsed.size()
                                 ? warning_text({visible_dos_text(given.text), " has no value ('",
                                                 visible_dos_text(parsed[i + 1].text), "' is read as an option)"})
                                 : visible_dos_text(given.text) + " has no value");
          if (given.option == PendingOption::boards) board_warnings_end = warnings.size();
        }
        break;
      case ArgumentRole::no_option:
        if (std::find(told.begin(), told.end(), given.text) == told.end()) {
          warnings.push_back(visible_dos_text(given.text) + ": not an option of EXPORT: ignored");
        }
        break;
      case ArgumentRole::flag_option:
        break;
    }
  }

  bool any_selected = false;
  for (uint8_t selected : criteria.selected_boards) any_selected = any_selected || selected;
  if (!any_selected) {
    // One line for one mistake: the last that named a -B says what it comes to.
    if (board_warnings_end > 0) {
      warnings[board_warnings_end - 1] += "; nothing will be exported";
    } else {
      warnings.push_back(any_board_option ? "-B selects no board: nothing will be exported"
                                          : "no board is selected (no -B): nothing will be exported");
    }
  }
  if (criteria.first_number != 0 && criteria.last_number != 0 && criteria.first_number > criteria.last_number) {
    warnings.push_back(warning_text({"-FIRST ", std::to_string(criteria.first_number), " is above -LAST ",
                                     std::to_string(criteria.last_number), ": nothing can match"}));
  }
  return warnings;
}

}  // namespace cvx
