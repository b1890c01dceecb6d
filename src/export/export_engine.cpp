#include "export/export_engine.h"

#include <cstdint>

#include "export/board_entries.h"
#include "export/criteria.h"
#include "export/export_texts.h"
#include "export/held_records.h"
#include "export/message_writer.h"
#include "export/progress_window.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/keyboard.h"
#include "shell/failure_report.h"
#include "shell/message_base.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

enum class BoardEnd { done, stopped_on_error };

// A record that could not be read whole: the file ended early, or the read failed.
void show_read_error(const char* text, const InFile* file) {
  show_error_box(text, file ? short_file_line(file->where) : std::string(text));
}

void show_write_error(const FileFailure& where) {
  show_error_box(write_output_text, file_failure_line("cannot write the output file", where));
}

// Board 0: the one output file.
void show_create_error(int board) {
  std::string action = board > 0 ? "cannot create board " + std::to_string(board) + "'s output file"
                                 : std::string("cannot create the output file");
  show_error_box(create_output_text, file_failure_line(action, last_open_failure()));
}

// The keyboard within a board: Esc is left waiting for the check between boards and
// ends this one; any other key is thrown away.
bool esc_ends_board() {
  uint8_t key = peek_key();
  if (key == 0) return false;
  if (key == key_esc) return true;
  wait_key();
  return false;
}

// Step through one board's live entries; Esc ends the board after the message in
// hand (or while the index is searched for the next one) and stays waiting for the
// check between boards.
BoardEnd export_board(int board_number, uint16_t count, const BoardRecord& board, OutFile* out) {
  const ExportCriteria& c = export_criteria();
  MsgIdxEntry entry;
  MsgHeader header;
  for (uint16_t position = 0; position < count; ++position) {
    if (esc_ends_board()) break;
    int found;
    while ((found = read_board_entry(board_number, &entry)) == index_scan_goes_on) {
      if (esc_ends_board()) return BoardEnd::done;
    }
    if (found != 0) {
      show_read_error(msgidx_end_text, message_base().index_file);
      return BoardEnd::stopped_on_error;
    }
    show_progress_position(position + 1u, count);
    prefetch_upcoming_records();

    if ((c.first_number != 0 && entry.number < c.first_number) ||
        (c.last_number != 0 && entry.number > c.last_number)) {
      continue;
    }
    if (read_header(entry.number, &header) != 0) {
      show_read_error(msghdr_end_text, message_base().header_file);
      return BoardEnd::stopped_on_error;
    }
    if (c.to_pattern[0] && !field_contains(header.to_name, c.to_pattern)) continue;
    if (c.from_pattern[0] && !field_contains(header.from_name, c.from_pattern)) continue;
    if (c.subject_pattern[0] && !field_contains(header.subject, c.subject_pattern)) continue;

    int written = write_message(out, header, board, position + 1u, count, c.include_kludges);
    if (written == write_output_failed) {
      show_write_error(out->where);
      return BoardEnd::stopped_on_error;
    }
    if (written != 0) {
      show_read_error(msgtxt_end_text, message_base().text_file);
      return BoardEnd::stopped_on_error;
    }
  }
  return BoardEnd::done;
}

// After an error already shown: what was written stays in the file.
int give_up(OutFile* out) {
  out_close(out);
  return -1;
}

// Creates the output file with the name as the operator spelled it and shows it in
// upper case, as DOS names it, one cell per character; nullptr after the error box
// (board 0: the single file). The name shown is made first, so that no file is
// emptied for a run that then has no memory to go on.
OutFile* create_output(const std::string& name, int board, NameListing* listing) {
  std::string dos_name = dos_path_shown(upper_ascii(name));
  OutFile* out = out_create(name.c_str(), listing);
  if (!out) {
    show_create_error(board);
    return nullptr;
  }
  show_progress_output(dos_name.c_str());
  // Kept for the whole file; without memory for it the file is written through the
  // one it has.
  out_set_buffer(out, output_buffer_bytes);
  return out;
}

// A close that fails loses what was written last, so it is an error like any write.
int close_checked(OutFile* out) {
  FileFailure where;
  if (out_close(out, &where) == 0) return 0;
  show_write_error(where);
  return -1;
}

}  // namespace

int export_messages() {
  const ExportCriteria& c = export_criteria();
  MsgInfo info;
  if (read_msg_info(&info) != 0) {
    show_read_error(msginfo_read_text, message_base().info_file);
    return -1;
  }

  set_index_buffer();
  unsigned long expected_messages = 0;
  for (int n = 1; n <= board_count; ++n) {
    if (c.selected_boards[n - 1]) expected_messages += info.active_counts[n - 1];
  }
  hold_records(expected_messages, c.first_number, c.last_number);

  OutFile* out = nullptr;
  if (!c.multiple_files) {
    out = create_output(c.output_name, 0, nullptr);
    if (!out) return -1;
  } else if (!out_name_takes_board_files(c.output_name.c_str())) {
    show_create_error(0);
    return -1;
  }

  std::string board_file_name;
  // The board files' directory is listed once for all of them.
  NameListing listing;
  for (int n = 1; c.multiple_files && n <= board_count; ++n) {
    if (!c.selected_boards[n - 1] || info.active_counts[n - 1] == 0) continue;
    make_board_file_name(n, &board_file_name);
    want_name(&listing, board_file_name.c_str());
  }
  BoardRecord board;
  for (int n = 1; n <= board_count; ++n) {
    if (peek_key() && static_cast<uint8_t>(wait_key()) == key_esc) break;
    uint16_t count = info.active_counts[n - 1];
    if (!c.selected_boards[n - 1] || count == 0) continue;

    rewind_index();
    read_board_record(n, &board);
    if (c.multiple_files) {
      make_board_file_name(n, &board_file_name);
      out = create_output(board_file_name, n, &listing);
      if (!out) return -1;
    }
    if (out->failed) {
      show_write_error(out->where);
      return give_up(out);
    }
    show_progress_board(n, board);

    if (export_board(n, count, board, out) != BoardEnd::done) return give_up(out);
    if (c.multiple_files) {
      OutFile* finished = out;
      out = nullptr;
      if (close_checked(finished) != 0) return -1;
    }
  }

  if (!c.multiple_files) return close_checked(out);
  return 0;
}

}  // namespace cvx
