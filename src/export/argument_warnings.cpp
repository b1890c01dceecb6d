/*
 * Builds texts that tell the user where the options given mean something other than they seem to.
 * Each -B value is read again through read_board_list, whose items carry both the number and its
 * place in the typed text, so a warning can quote what was typed beside what it selects. The
 * finished criteria are then checked for an empty selection and crossed bounds. Nothing here
 * changes the options or the criteria.
 */
#include "export/argument_warnings.h"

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
    // Reached when just one end is a real board, or when both ends name the same one.
    text += "board " + std::to_string(first ? low.board : high.board);
  } else {
    text += "nothing";
  }
  // Put in ascending order for the advice only: 5-3 is reported as boards 5 and 3, but the list
  // suggested is 3;4;5.
  int from = low.board < high.board ? low.board : high.board;
  int to = low.board < high.board ? high.board : low.board;
  if (!is_board(from) || !is_board(to) || from == to) return text + "; list every board, separated by ;";
  // At most ten boards are spelled out: 1-10 differs by 9 and is listed in full, 1-11 gets the
  // shorter wording.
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

// Lives across all the -B values of one command line. It appends to the caller's vector, which
// must outlive it.
struct BoardListWarnings {
  int last_board_record;
  std::vector<std::string>* warnings;
  std::set<int> told_past_last;  // each board once, however often it is named

  // The first three cases exclude one another, but the check against the last record stands apart,
  // so one number can earn two warnings: with records up to board 5, 010 is reported as octal and
  // again as board 8 past the end.
  void number(const BoardListItem& item) {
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
    // The insert is tested last, so only boards past the last record enter the set, and its result
    // is true just the first time.
    if (is_board(item.board) && item.board > last_board_record && told_past_last.insert(item.board).second) {
      std::string last =
          last_board_record > 0 ? " (board " + std::to_string(last_board_record) + ")" : " (it has none)";
      warnings->push_back(number + ": board " + std::to_string(item.board) + " is past the base's last board record" +
                          last);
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
      // In 1-3 the first number ends at the dash and the second starts one character later, which
      // marks them as a pair. 1-3-5 gives two warnings, for 1-3 and for 3-5.
      if (after_dash && item.start == previous.end + 1) warnings->push_back(range_warning(previous, item));
      after_dash = item.end[0] == '-' && is_ascii_digit(item.end[1]);
      previous = item;
    });
  }
};

// Passes over leading spaces and one sign, so " +5" has digits while "-x" and an empty text have
// none.
bool has_digits(const char* text) {
  while (is_c_space(*text)) ++text;
  if (*text == '+' || *text == '-') ++text;
  return is_ascii_digit(*text);
}

}  // namespace

std::vector<std::string> export_argument_warnings(const std::vector<OptionValue>& values,
                                                  const ExportCriteria& criteria, int last_board_record) {
  std::vector<std::string> warnings;
  BoardListWarnings boards{last_board_record, &warnings, {}};
  bool any_board_list = false;
  for (const OptionValue& given : values) {
    if (given.option == PendingOption::boards) {
      any_board_list = true;
      boards.list(given.value);
    } else if ((given.option == PendingOption::first || given.option == PendingOption::last) &&
               !has_digits(given.value)) {
      const char* name = given.option == PendingOption::first ? "-FIRST" : "-LAST";
      warnings.push_back(std::string(name) + " '" + visible_dos_text(given.value) +
                         "' has no digits: taken as 0, no bound");
    }
  }

  bool any_selected = false;
  // Looks at the final selection rather than at the -B values, which only decide the wording
  // below.
  for (uint8_t selected : criteria.selected_boards) any_selected = any_selected || selected;
  if (!any_selected) {
    warnings.push_back(any_board_list ? "-B selects no board: nothing will be exported"
                                      : "no board is selected (no -B): nothing will be exported");
  }
  // 0 stands for no bound, so -FIRST 50 with no last number is an open range and earns no warning.
  if (criteria.first_number != 0 && criteria.last_number != 0 && criteria.first_number > criteria.last_number) {
    warnings.push_back("-FIRST " + std::to_string(criteria.first_number) + " is above -LAST " +
                       std::to_string(criteria.last_number) + ": nothing can match");
  }
  return warnings;
}

}  // namespace cvx
