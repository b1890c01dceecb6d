#include "program/board_listing.h"

#include <string>
#include <vector>

#include "export/run_settings.h"
#include "formats/jsonl_writer.h"
#include "platform/host_text.h"
#include "program/program.h"
#include "program/standard_output.h"
#include "records/board_summaries.h"
#include "shell/message_base.h"

namespace cvx {
namespace {

template <int capacity>
std::string field_bytes(const PrefixedText<capacity>& field) {
  return std::string(field.chars, static_cast<std::size_t>(field_length(field)));
}

// Characters on the screen: code points (every glyph and every \xNN character one column).
std::size_t columns_of(const std::string& utf8) {
  std::size_t columns = 0;
  for (char byte : utf8) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return columns;
}

std::string padded_right(const std::string& text, std::size_t width) {
  std::size_t columns = columns_of(text);
  return text + std::string(width > columns ? width - columns : 0, ' ');
}
std::string padded_left(const std::string& text, std::size_t width) {
  std::size_t columns = columns_of(text);
  return std::string(width > columns ? width - columns : 0, ' ') + text;
}

struct Row {
  std::string board, name, messages, lowest, highest, first, last;
};

std::string table_line(const Row& row, const Row& widths) {
  std::string line = padded_left(row.board, widths.board.size()) + "  " + padded_right(row.name, widths.name.size()) +
                     "  " + padded_left(row.messages, widths.messages.size()) + "  " +
                     padded_left(row.lowest, widths.lowest.size()) + "  " +
                     padded_left(row.highest, widths.highest.size()) + "  " +
                     padded_right(row.first, widths.first.size()) + "  " + row.last;
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

// Aligned columns, texts as the operator's lines show them.
std::string listing_table(const std::vector<BoardSummary>& summaries) {
  std::vector<Row> rows = {{"Board", "Name", "Messages", "Lowest", "Highest", "First", "Last"}};
  unsigned long total = 0;
  for (const BoardSummary& s : summaries) {
    bool any = s.messages != 0;
    rows.push_back({std::to_string(s.board), visible_dos_text(field_bytes(s.record.name)), std::to_string(s.messages),
                    any ? std::to_string(s.lowest) : "-", any ? std::to_string(s.highest) : "-",
                    any ? visible_dos_text(field_bytes(s.first_date)) : "-",
                    any ? visible_dos_text(field_bytes(s.last_date)) : "-"});
    total += s.messages;
  }
  rows.push_back({"Total", std::to_string(summaries.size()) + (summaries.size() == 1 ? " board" : " boards"),
                  std::to_string(total), "", "", "", ""});
  // A row of blanks as wide as each column's widest text.
  Row widths;
  for (const Row& row : rows) {
    auto widen = [](std::string* width, const std::string& text) {
      if (columns_of(text) > width->size()) width->assign(columns_of(text), ' ');
    };
    widen(&widths.board, row.board);
    widen(&widths.name, row.name);
    widen(&widths.messages, row.messages);
    widen(&widths.lowest, row.lowest);
    widen(&widths.highest, row.highest);
    widen(&widths.first, row.first);
  }
  std::string text;
  for (const Row& row : rows) text += table_line(row, widths);
  return in_operator_charset(text);
}

std::string json_string(const std::string& cp437) {
  std::string json = "\"";
  append_json_string_text(&json, cp437.data(), cp437.size());
  return json + "\"";
}

std::string listing_json_lines(const std::vector<BoardSummary>& summaries) {
  std::string text;
  for (const BoardSummary& s : summaries) {
    bool any = s.messages != 0;
    text += "{\"board\":" + std::to_string(s.board) + ",\"board_name\":" + json_string(field_bytes(s.record.name)) +
            ",\"messages\":" + std::to_string(s.messages) + ",\"lowest\":" + (any ? std::to_string(s.lowest) : "null") +
            ",\"highest\":" + (any ? std::to_string(s.highest) : "null") +
            ",\"first_date\":" + (any ? json_string(field_bytes(s.first_date)) : "null") +
            ",\"last_date\":" + (any ? json_string(field_bytes(s.last_date)) : "null") + "}\n";
  }
  return text;
}

}  // namespace

int run_board_listing() {
  int status = exit_error_shown;
  std::vector<BoardSummary> summaries;
  if (load_configuration() == 0 && read_board_summaries(&summaries) == 0) {
    bool json = run_settings().format == ExportFormat::jsonl;
    status = write_standard_output(json ? listing_json_lines(summaries) : listing_table(summaries));
  }
  close_message_base();
  return status;
}

}  // namespace cvx
