#include "export/argument_warnings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "export/export_options.h"
#include "platform/ascii.h"
#include "platform/host_text.h"

namespace cvx {
namespace {

bool is_board(int n) { return n >= 1 && n <= board_count; }

std::string shown(const char* from, const char* to) { return visible_dos_text(std::string(from, to)); }

std::string selects(int16_t board) {
  return is_board(board) ? "selects board " + std::to_string(board) : "selects nothing";
}

// "-B 1-3" reads as two numbers with a separator between them, not as a range.
std::string range_warning(const BoardListItem& low, const BoardListItem& high) {
  std::string text = "-B " + shown(low.start, high.end) + " selects ";
  bool first = is_board(low.board), second = is_board(high.board);
  if (first && second && low.board != high.board) {
    text += "boards " + std::to_string(low.board) + " and " + std::to_string(high.board);
  } else if (first || second) {
    text += "board " + std::to_string(first ? low.board : high.board);
  } else {
    text += "nothing";
  }
  int from = low.board < high.board ? low.board : high.board;
  int to = low.board < high.board ? high.board : low.board;
  if (!is_board(from) || !is_board(to) || from == to) return text + "; list every board, separated by ;";
  if (to - from >= 10) {
    return text + "; list every board from " + std::to_string(from) + " to " + std::to_string(to) + ", separated by ;";
  }
  std::string every;
  for (int n = from; n <= to; ++n) {
    if (n != from) every += ';';
    every += std::to_string(n);
  }
  return text + "; list every board, e.g. -B " + every;
}

struct BoardListWarnings {
  int last_board_record;
  std::vector<std::string>* warnings;
  std::set<int> told_past_last;  // each board once, however often it is named
  std::size_t numbers_told = 0;  // just after the last warning about one number; 0: none

  void number(const BoardListItem& item) {
    std::size_t before = warnings->size();
    // An octal reading stops at an 8 or a 9: the digits are shown as they were typed.
    const char* typed_end = item.end;
    while (is_ascii_digit(*typed_end)) ++typed_end;
    std::string typed(item.start, typed_end);
    std::string number = "-B " + visible_dos_text(typed);
    if (item.value > 0xFFFF) {
      warnings->push_back(number + ": above 65535, read as its low 16 bits: " + selects(item.board));
    } else if (item.base == 8 && item.value != std::strtol(typed.c_str(), nullptr, 10)) {
      // Only where octal makes it another number than it looks: 010, 08, not 07.
      std::string stop = item.end < typed_end ? std::string(" and stops before the ") + *item.end : "";
      warnings->push_back(number + ": a leading 0 reads octal" + stop + ": " + selects(item.board));
    } else if (!is_board(item.board)) {
      warnings->push_back(number + ": there is no board " + visible_dos_text(typed) +
                          " (boards are 1 to 200): ignored");
    }
    if (warnings->size() > before) numbers_told = warnings->size();
    if (is_board(item.board) && item.board > last_board_record && told_past_last.insert(item.board).second) {
      std::string board = std::to_string(item.board);
      warnings->push_back(number + ": MESSAGES.CV has " +
                          (last_board_record > 0 ? "no record of board " + board + " (its last is board " +
                                                       std::to_string(last_board_record) + "), so its name is empty"
                                                 : "no board record, so board " + board + "'s name is empty"));
    }
  }

  void list(const char* value) {
    BoardListItem previous;
    bool after_dash = false;  // the previous number ended at a "-" that a digit follows
    read_board_list(value, [&](const BoardListItem& item) {
      if (item.all) {
        after_dash = false;
        return;
      }
      number(item);
      if (after_dash && item.start == previous.end + 1) warnings->push_back(range_warning(previous, item));
      after_dash = item.end[0] == '-' && is_ascii_digit(item.end[1]);
      previous = item;
    });
  }
};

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
      std::string(option == PendingOption::first ? "-FIRST" : "-LAST") + " '" + visible_dos_text(value) + "'";
  if (!has_digits(value)) return given + " has no digits: taken as 0, no bound";
  const char* p = value;
  while (is_c_space(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* digits = p;
  long magnitude = 0;  // held below a million: enough to know it is out of range
  for (; is_ascii_digit(*p); ++p) magnitude = std::min(magnitude * 10 + (*p - '0'), 1000000L);
  std::vector<std::string> reasons;
  const char* rest = p;
  while (is_c_space(*rest)) ++rest;
  if (*rest != '\0') {
    bool hex = p - digits == 1 && *digits == '0' && (*p == 'x' || *p == 'X') &&
               std::isxdigit(static_cast<unsigned char>(p[1]));
    reasons.push_back(std::string(hex ? "hexadecimal is not read, " : "") + "the number ends before '" +
                      visible_dos_text(p) + "'");
  }
  long number = negative ? -magnitude : magnitude;
  if (number < INT16_MIN || number > INT16_MAX) reasons.push_back("outside -32768 to 32767, its low 16 bits are kept");
  if (reasons.empty()) return "";
  std::string text = given + ": " + reasons[0];
  for (std::size_t i = 1; i < reasons.size(); ++i) text += "; " + reasons[i];
  int16_t read = read_decimal16(value);
  return text + ": read as " + std::to_string(read) + (read == 0 ? ", no bound" : "");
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
  return !any_selected ||
         (criteria.first_number != 0 && criteria.last_number != 0 && criteria.first_number > criteria.last_number);
}

std::vector<std::string> export_argument_warnings(const std::vector<ParsedArgument>& parsed,
                                                  const ExportCriteria& criteria, int last_board_record,
                                                  const std::vector<const char*>& named) {
  std::set<const char*> told(named.begin(), named.end());
  std::vector<bool> without_value(parsed.size(), false);
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    if (parsed[i].role != ArgumentRole::value_option || gets_value(parsed, i)) continue;
    without_value[i] = true;
    if (i + 1 < parsed.size()) told.insert(parsed[i + 1].text);
  }

  std::vector<std::string> warnings;
  BoardListWarnings boards{last_board_record, &warnings, {}};
  bool any_board_option = false;
  // Just after the last warning about a -B without a value or one of its numbers; 0: none.
  std::size_t board_warnings_end = 0;
  for (std::size_t i = 0; i < parsed.size(); ++i) {
    const ParsedArgument& given = parsed[i];
    switch (given.role) {
      case ArgumentRole::value:
        if (given.option == PendingOption::boards) {
          boards.list(given.text);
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
          std::string warning = visible_dos_text(given.text) + " has no value";
          if (i + 1 < parsed.size()) {
            warning += " ('" + visible_dos_text(parsed[i + 1].text) + "' is read as an option)";
          }
          warnings.push_back(warning);
          if (given.option == PendingOption::boards) board_warnings_end = warnings.size();
        }
        break;
      case ArgumentRole::no_option:
        if (!told.count(given.text)) {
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
    warnings.push_back("-FIRST " + std::to_string(criteria.first_number) + " is above -LAST " +
                       std::to_string(criteria.last_number) + ": nothing can match");
  }
  return warnings;
}

}  // namespace cvx
