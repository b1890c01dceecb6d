#include "export/board_list_warnings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "export/export_options.h"
#include "export/warnings.h"
#include "platform/ascii.h"
#include "platform/host_text.h"

namespace cvx {
namespace {

bool is_board(int n) { return n >= 1 && n <= board_count; }

std::string shown(const char* from, const char* to) { return visible_dos_text(std::string(from, to)); }

std::string selects(int16_t board) {
  return is_board(board) ? warning_text({"selects board ", std::to_string(board)}) : "selects nothing";
}

// "-B 1-3" reads as two numbers with a separator between them, not as a range.
std::string range_warning(const BoardListItem& low, const BoardListItem& high) {
  std::string text = warning_text({"-B ", shown(low.start, high.end), " selects "});
  bool first = is_board(low.board), second = is_board(high.board);
  if (first && second && low.board != high.board) {
    text += warning_text({"boards ", std::to_string(low.board), " and ", std::to_string(high.board)});
  } else if (first || second) {
    text += warning_text({"board ", std::to_string(first ? low.board : high.board)});
  } else {
    text += "nothing";
  }
  int from = low.board < high.board ? low.board : high.board;
  int to = low.board < high.board ? high.board : low.board;
  if (!is_board(from) || !is_board(to) || from == to) return text + "; list every board, separated by ;";
  if (to - from >= 10) {
    return warning_text(
        {text, "; list every board from ", std::to_string(from), " to ", std::to_string(to), ", separated by ;"});
  }
  text += "; list every board, e.g. -B ";
  for (int n = from; n <= to; ++n) {
    if (n != from) text += ';';
    text += std::to_string(n);
  }
  return text;
}

// One number of a list: one that selects nothing or another board than it seems to,
// and a board whose record the board file lacks.
void warn_number(BoardListWarnings* state, const BoardListItem& item) {
  std::vector<std::string>* warnings = state->warnings;
  std::size_t before = warnings->size();
  // An octal reading stops at an 8 or a 9: the digits are shown as they were typed.
  const char* typed_end = item.end;
  while (is_ascii_digit(*typed_end)) ++typed_end;
  std::string typed = shown(item.start, typed_end);
  if (item.value > 0xFFFF) {
    warnings->push_back(warning_text({"-B ", typed, ": above 65535, read as its low 16 bits: ", selects(item.board)}));
  } else if (item.base == 8 && item.value != std::strtol(std::string(item.start, typed_end).c_str(), nullptr, 10)) {
    // Only where octal makes it another number than it looks: 010, 08, not 07.
    std::string_view stop = item.end < typed_end ? " and stops before the " : "";
    std::string_view digit = item.end < typed_end ? std::string_view(item.end, 1) : "";
    warnings->push_back(
        warning_text({"-B ", typed, ": a leading 0 reads octal", stop, digit, ": ", selects(item.board)}));
  } else if (!is_board(item.board)) {
    warnings->push_back(warning_text({"-B ", typed, ": there is no board ", typed, " (boards are 1 to 200): ignored"}));
  }
  if (warnings->size() > before) state->numbers_told = warnings->size();
  int last = state->last_board_record;
  if (is_board(item.board) && item.board > last && !state->told_past_last[item.board]) {
    // Its messages are exported all the same, under an empty name.
    state->told_past_last[item.board] = true;
    std::string board = std::to_string(item.board);
    warnings->push_back(
        last > 0
            ? warning_text({"-B ", typed, ": MESSAGES.CV has no record of board ", board, " (its last is board ",
                            std::to_string(last), "), so its name is empty"})
            : warning_text({"-B ", typed, ": MESSAGES.CV has no board record, so board ", board, "'s name is empty"}));
  }
}

}  // namespace

void warn_board_list(BoardListWarnings* state, const char* list) {
  BoardListItem previous;
  bool after_dash = false;  // the previous number ended at a "-" that a digit follows
  read_board_list(list, [&](const BoardListItem& item) {
    if (item.all) {
      after_dash = false;
      return;
    }
    warn_number(state, item);
    if (after_dash && item.start == previous.end + 1) state->warnings->push_back(range_warning(previous, item));
    after_dash = item.end[0] == '-' && is_ascii_digit(item.end[1]);
    previous = item;
  });
}

}  // namespace cvx
