#include "export/export_options.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/ascii.h"

namespace cvx {
namespace {

struct OptionEntry {
  const char* letters;  // compared over their own length, without regard to case
  PendingOption pending;
  bool ExportCriteria::*flag;  // set by a flag option, which leaves the state alone
};

// The order decides: the first entry that matches wins.
constexpr OptionEntry option_table[] = {
    {"B", PendingOption::boards, nullptr},
    {"FI", PendingOption::first, nullptr},
    {"FR", PendingOption::from, nullptr},
    {"K", PendingOption::none, &ExportCriteria::include_kludges},
    {"L", PendingOption::last, nullptr},
    {"M", PendingOption::none, &ExportCriteria::multiple_files},
    {"O", PendingOption::out, nullptr},
    {"S", PendingOption::subject, nullptr},
    {"TH", PendingOption::none, &ExportCriteria::group_threads},
    {"TO", PendingOption::to, nullptr},
    {"U", PendingOption::user, nullptr},
};

bool starts_with_letters(const char* text, const char* letters) {
  for (; *letters; ++letters, ++text) {
    if (ascii_upper(*text) != *letters) return false;  // a NUL never matches a letter
  }
  return true;
}

// Copies at most size - 1 characters, upper-casing a to z only.
void store_upper(char* field, int size, const char* value) {
  int i = 0;
  for (; i < size - 1 && value[i]; ++i) field[i] = ascii_upper(value[i]);
  field[i] = '\0';
}

// The base a number's own form gives it: 0x hexadecimal, 0 octal, else decimal. Taken
// here rather than from strtol's base 0, which newer C libraries let read 0b as binary.
int number_base(const char* p) {
  while (is_c_space(*p)) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (p[0] != '0') return 10;
  bool hex = (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]));
  return hex ? 16 : 8;
}

}  // namespace

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

PendingOption apply_option(const char* argument, PendingOption pending, ExportCriteria* criteria, ArgumentRole* role) {
  const char* letters = argument + 1;
  ArgumentRole ignored;
  if (!role) role = &ignored;
  for (const OptionEntry& option : option_table) {
    if (!starts_with_letters(letters, option.letters)) continue;
    if (option.flag) {
      criteria->*option.flag = true;
      *role = ArgumentRole::flag_option;
      return pending;
    }
    *role = ArgumentRole::value_option;
    return option.pending;
  }
  *role = ArgumentRole::no_option;
  return pending;
}

void apply_value(const char* value, PendingOption pending, ExportCriteria* criteria) {
  switch (pending) {
    case PendingOption::none:
      break;
    case PendingOption::boards:
      apply_board_list(value, criteria->selected_boards);
      break;
    case PendingOption::first:
      criteria->first_number = read_decimal16(value);
      break;
    case PendingOption::last:
      criteria->last_number = read_decimal16(value);
      break;
    case PendingOption::from:
      store_upper(criteria->from_pattern, name_pattern_size, value);
      break;
    case PendingOption::to:
      store_upper(criteria->to_pattern, name_pattern_size, value);
      break;
    case PendingOption::user:
      store_upper(criteria->user_name, name_pattern_size, value);
      break;
    case PendingOption::subject:
      store_upper(criteria->subject_pattern, subject_pattern_size, value);
      break;
    case PendingOption::out:
      criteria->output_name = value;
      break;
  }
}

void read_board_list(const char* list, const std::function<void(const BoardListItem&)>& take) {
  const char* p = list;
  while (*p) {
    BoardListItem item;
    if (*p == '*') {
      item.all = true;
      item.start = p;
      item.end = ++p;
      take(item);
      continue;
    }
    char* end = nullptr;
    item.base = number_base(p);
    long value = std::strtol(p, &end, item.base);
    if (end == p) {
      ++p;
      continue;
    }
    // The PC's long is 32 bits: a number beyond it reads as the nearest end.
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    item.start = p;
    while (is_c_space(*item.start)) ++item.start;
    item.end = end;
    item.value = value;
    item.board = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
    take(item);
    p = end;
    if (*p) ++p;  // the separator, whatever it is; never past the end
  }
}

void apply_board_list(const char* list, uint8_t* selected_boards) {
  read_board_list(list, [selected_boards](const BoardListItem& item) {
    if (item.all) {
      for (int n = 0; n < board_count; ++n) selected_boards[n] = 1;
    } else if (item.board >= 1 && item.board <= board_count) {
      selected_boards[item.board - 1] = 1;
    }
  });
}

int16_t read_decimal16(const char* text) {
  const char* p = text;
  while (is_c_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Arithmetic modulo 2^16 gives the low 16 bits however many digits there are.
  uint16_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

int parse_export_arguments(int argc, const char* const* argv, ExportCriteria* criteria, int* unclaimed,
                           std::vector<ParsedArgument>* parsed) {
  PendingOption pending = PendingOption::none;
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '-') {
      ArgumentRole role;
      pending = apply_option(argument, pending, criteria, &role);
      if (parsed)
        parsed->push_back({argument, role, role == ArgumentRole::value_option ? pending : PendingOption::none});
      continue;
    }
    if (pending == PendingOption::none) {
      if (unclaimed) *unclaimed = i;
      return -1;
    }
    apply_value(argument, pending, criteria);
    if (parsed) parsed->push_back({argument, ArgumentRole::value, pending});
    pending = PendingOption::none;
  }
  return 0;
}

}  // namespace cvx
