#include "program/board_listing.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "export/run_settings.h"
#include "formats/json_string_text.h"
#include "platform/host_text.h"
#include "program/program.h"
#include "program/standard_output.h"
#include "records/board_summaries.h"
#include "shell/message_base.h"

namespace cvx {
namespace {

// Lines are made by appending their pieces in one loop, which keeps the code small
// (a chain of + makes a temporary and its clean-up at every step).
void append_all(std::string* text, std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) text->append(piece);
}

std::string decimal(long n) { return std::to_string(n); }

// The bytes stay in the base's own character set; the table and the JSON each convert them in
// their own way.
template <int capacity>
std::string field_bytes(const PrefixedText<capacity>& field) {
  return std::string(field.chars, static_cast<std::size_t>(field_length(field)));
}

// Characters on the screen: code points (every glyph and every \xNN character one column).
std::size_t columns_of(const std::string& utf8) {
  std::size_t columns = 0;
  // UTF-8 continuation bytes have 10 as their top bits and are skipped, so the two bytes C3 A9
  // count as one column.
  for (char byte : utf8) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return columns;
}

// Board, name, messages, lowest, highest, first date, last date.
constexpr std::size_t column_count = 7;
using Row = std::array<std::string, column_count>;
// Numbers to the right, texts to the left; the last column is never padded.
constexpr bool to_the_right[column_count] = {true, false, true, true, true, false, false};

std::string table_line(const Row& row, const std::array<std::size_t, column_count>& widths) {
  std::string line;
  for (std::size_t c = 0; c < column_count; ++c) {
    if (c > 0) line += "  ";
    std::size_t columns = columns_of(row[c]);
    std::size_t blanks = c + 1 < column_count && widths[c] > columns ? widths[c] - columns : 0;
    if (to_the_right[c]) line.append(blanks, ' ');
    line += row[c];
    if (!to_the_right[c]) line.append(blanks, ' ');
  }
  line.erase(line.find_last_not_of(' ') + 1);
  line += '\n';
  return line;
}

// Aligned columns, texts as the operator's lines show them.
std::string listing_table(const std::vector<BoardSummary>& summaries) {
  std::vector<Row> rows;
  rows.push_back({"Board", "Name", "Messages", "Lowest", "Highest", "First", "Last"});
  unsigned long total = 0;
  for (const BoardSummary& s : summaries) {
    bool any = s.messages != 0;
    rows.push_back({decimal(s.board), visible_dos_text(field_bytes(s.record.name)), decimal(s.messages),
                    any ? decimal(s.lowest) : "-", any ? decimal(s.highest) : "-",
                    any ? visible_dos_text(field_bytes(s.first_date)) : "-",
                    any ? visible_dos_text(field_bytes(s.last_date)) : "-"});
    total += s.messages;
  }
  rows.push_back({"Total",
                  decimal(static_cast<long>(summaries.size())) + (summaries.size() == 1 ? " board" : " boards"),
                  decimal(static_cast<long>(total)), "", "", "", ""});
  // Each column as wide as its widest text.
  std::array<std::size_t, column_count> widths{};
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < column_count; ++c) widths[c] = std::max(widths[c], columns_of(row[c]));
  }
  std::string text;
  for (const Row& row : rows) text += table_line(row, widths);
  return in_operator_charset(text);
}

void append_json_string(std::string* json, const std::string& cp437) {
  *json += '"';
  append_json_string_text(json, cp437.data(), cp437.size());
  *json += '"';
}

std::string listing_json_lines(const std::vector<BoardSummary>& summaries) {
  std::string text;
  for (const BoardSummary& s : summaries) {
    bool any = s.messages != 0;
    append_all(&text, {"{\"board\":", decimal(s.board), ",\"board_name\":"});
    append_json_string(&text, field_bytes(s.record.name));
    append_all(&text, {",\"messages\":", decimal(s.messages), ",\"lowest\":", any ? decimal(s.lowest) : "null",
                       ",\"highest\":", any ? decimal(s.highest) : "null", ",\"first_date\":"});
    if (any) {
      append_json_string(&text, field_bytes(s.first_date));
      text += ",\"last_date\":";
      append_json_string(&text, field_bytes(s.last_date));
    } else {
      text += "null,\"last_date\":null";
    }
    text += "}\n";
  }
  return text;
}

}  // namespace

int run_board_listing() {
  // Stays the result when either step below fails; a failed load also skips the read.
  int status = exit_error_shown;
  std::vector<BoardSummary> summaries;
  if (load_configuration() == 0 && read_board_summaries(&summaries) == 0) {
    bool json = run_settings().format == ExportFormat::jsonl;
    status = write_standard_output(json ? listing_json_lines(summaries) : listing_table(summaries));
  }
  // Reached after a failure as well as after a listing.
  close_message_base();
  return status;
}

}  // namespace cvx
