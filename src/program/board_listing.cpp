#include "program/board_listing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/board_summaries.h"
#include "export/run_settings.h"
#include "platform/cp437.h"
#include "platform/host_text.h"
#include "program/program.h"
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

// A JSON string of code page 437 text: each byte above ASCII as its glyph in UTF-8,
// only '"', '\' and the bytes below 32 escaped.
std::string json_string(const std::string& cp437) {
  std::string json = "\"";
  for (char byte : cp437) {
    auto value = static_cast<unsigned char>(byte);
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += byte;
    } else if (byte == '\n') {
      json += "\\n";
    } else if (byte == '\t') {
      json += "\\t";
    } else if (value < 0x20) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", value);
      json += escaped;
    } else if (value < 0x80) {
      json += byte;
    } else {
      append_cp437_as_utf8(json, value);
    }
  }
  return json + "\"";
}

std::string listing_json_lines(const std::vector<BoardSummary>& summaries) {
  std::string text;
  for (const BoardSummary& s : summaries) {
    bool any = s.messages != 0;
    text += "{\"board\":" + std::to_string(s.board) + ",\"board_name\":" + json_string(field_bytes(s.record.name)) +
            ",\"messages\":" + std::to_string(s.messages) +
            ",\"lowest\":" + (any ? std::to_string(s.lowest) : "null") +
            ",\"highest\":" + (any ? std::to_string(s.highest) : "null") +
            ",\"first_date\":" + (any ? json_string(field_bytes(s.first_date)) : "null") +
            ",\"last_date\":" + (any ? json_string(field_bytes(s.last_date)) : "null") + "}\n";
  }
  return text;
}

int write_listing(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "cvx: cannot write to standard output: %s\n", std::strerror(errno));
    return exit_error_shown;
  }
  return exit_ok;
}

}  // namespace

int run_board_listing() {
  int status = exit_error_shown;
  std::vector<BoardSummary> summaries;
  if (load_configuration() == 0 && read_board_summaries(&summaries) == 0) {
    bool json = run_settings().format == ExportFormat::jsonl;
    status = write_listing(json ? listing_json_lines(summaries) : listing_table(summaries));
  }
  close_message_base();
  return status;
}

}  // namespace cvx
