#include "export/export_engine.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "export/archive_update.h"
#include "export/criteria.h"
#include "export/export_result.h"
#include "export/export_texts.h"
#include "export/format_writers.h"
#include "export/message_source.h"
#include "export/progress_window.h"
#include "export/run_settings.h"
#include "export/thread_ids.h"
#include "files/dos_path.h"
#include "files/out_file.h"
#include "platform/dos_names.h"
#include "platform/keyboard.h"
#include "platform/operator_text.h"
#include "records/board_entries.h"
#include "records/held_records.h"
#include "records/read_error_texts.h"
#include "records/thread_index.h"
#include "shell/failure_report.h"
#include "shell/message_base.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

enum class BoardEnd { done, stopped_on_error };

// What one export works with, read once by export_messages() and handed down.
struct ExportRun {
  const ExportCriteria& criteria;
  const MessageBaseFiles& files;
  FormatWriter* writer;
  MessageDelivery deliver;  // the messages' way to it
  ThreadIndex* threads;     // the index's numbers, when the writer wants IDs
  ThreadIds* ids;           // with them, the stems made so far
  bool whole_extension;     // board file names keep the output name's extension whole
  ExportResult* result;
  bool dry_run;  // the files checked and counted, never opened for writing
  bool replace;  // the archives: each file replaced only whole (out_replace)
  bool update;   // archives are added to (--update, or a maildir)
  ExportFormat format;
  UpdateTarget* target = nullptr;  // the file in hand's, when it is added to
};

bool adding(const ExportRun& run) { return run.target && run.target->active; }

void show_write_error(const FileFailure& where) {
  show_error_box(write_output_text, file_failure_line("cannot write the output file", where));
}

// A file the run gives up after an error or Esc. A replacement leaves the old file as
// it was, and so the result holds no entry for it; any other keeps what was written.
void abandon(ExportRun& run, OutFile* out) {
  ExportedFile& file = run.result->files.back();
  file.bytes = out_bytes(out);
  if (adding(run)) {
    abandon_update_target(run.target, out);
    run.result->files.pop_back();
    return;
  }
  if (out->replaces) {
    std::string line = out_left_line(out);
    tell_operator({OperatorTextKind::report, 0, nullptr, line.c_str()});
    run.result->files.pop_back();
  }
  out_abandon(out);
}

// Board 0: the one output file.
void show_create_error(int board) {
  std::string action = board > 0 ? "cannot create board " + std::to_string(board) + "'s output file"
                                 : std::string("cannot create the output file");
  show_error_box(create_output_text, file_failure_line(action, last_open_failure()));
}

// The keyboard within a board: Esc is left waiting for the check between boards and
// ends this one; any other key is thrown away.
bool esc_ends_board(ExportRun& run) {
  uint8_t key = peek_key();
  if (key == 0) return false;
  if (key == key_esc) {
    run.result->stopped_by_esc = true;
    return true;
  }
  wait_key();
  return false;
}

void note_board(std::vector<int>* boards, int board) {
  if (boards->empty() || boards->back() != board) boards->push_back(board);
}

// One message written whole: counted for its file (the run's counts are its files').
void count_message(ExportRun& run, int board) {
  ExportedFile& file = run.result->files.back();
  ++file.messages;
  note_board(&file.boards, board);
}

// The message that passed the selection (its index entry's number given), to the
// writer.
int export_message(ExportRun& run, int number, const SourceMessage& base_message, OutFile* out) {
  SourceMessage message = base_message;
  if (run.threads) message.id = own_id(run.ids, *run.threads, number, *message.header, message.board_number);
  if (adding(run)) {
    bool held;
    if (update_holds(run.target, &message, &held) != 0) {
      show_read_error(msgtxt_end_text, run.files.text_file);
      return -1;
    }
    if (held) {
      ++run.result->files.back().held;
      return 0;
    }
    if (ready_to_add(run.target, out) != 0) {
      show_write_error(out->where);
      return -1;
    }
  }
  MessageIdStem ids[most_ancestors];
  if (run.threads) {
    int16_t ancestors[most_ancestors];
    int count = find_ancestors(run.threads, number, *message.header, ancestors);
    message.ancestor_ids = ids;
    message.ancestor_count = ancestor_ids(run.ids, *run.threads, ancestors, count, ids);
  }
  int delivered = run.deliver(run.writer, message, run.criteria.include_kludges);
  if (out->failed) {
    show_write_error(out->where);
    return -1;
  }
  if (delivered != 0) {
    show_read_error(msgtxt_end_text, run.files.text_file);
    return -1;
  }
  count_message(run, message.board_number);
  return 0;
}

// Step through one board's live entries; Esc ends the board after the message in
// hand (or while the index is searched for the next one) and stays waiting for the
// check between boards.
BoardEnd export_board(ExportRun& run, int board_number, uint16_t count, const BoardRecord& board, OutFile* out) {
  const ExportCriteria& c = run.criteria;
  MsgIdxEntry entry;
  MsgHeader header;
  for (uint16_t position = 0; position < count; ++position) {
    if (esc_ends_board(run)) break;
    int found;
    while ((found = read_board_entry(board_number, &entry)) == index_scan_goes_on) {
      if (esc_ends_board(run)) return BoardEnd::done;
    }
    if (found != 0) {
      show_read_error(msgidx_end_text, run.files.index_file);
      return BoardEnd::stopped_on_error;
    }
    show_progress_position(position + 1u, count);
    int next = prefetch_upcoming_records();
    if (run.threads) prefetch_thread_places(*run.ids, *run.threads, next);

    if ((c.first_number != 0 && entry.number < c.first_number) ||
        (c.last_number != 0 && entry.number > c.last_number)) {
      continue;
    }
    if (read_header(entry.number, &header) != 0) {
      show_read_error(msghdr_end_text, run.files.header_file);
      return BoardEnd::stopped_on_error;
    }
    if (c.to_pattern[0] && !field_contains(header.to_name, c.to_pattern)) continue;
    if (c.from_pattern[0] && !field_contains(header.from_name, c.from_pattern)) continue;
    if (c.subject_pattern[0] && !field_contains(header.subject, c.subject_pattern)) continue;

    SourceMessage message{&header, &board, board_number, position + 1u, count};
    if (export_message(run, entry.number, message, out) != 0) return BoardEnd::stopped_on_error;
  }
  return BoardEnd::done;
}

// Creates the output file with the name as the operator spelled it and shows it in
// upper case, as DOS names it, one cell per character; nullptr after the error box
// (board 0: the single file), for at most `messages` messages. The name shown is made
// first, so that no file is emptied for a run that then has no memory to go on.
OutFile* create_output(ExportRun& run, const std::string& name, int board, NameListing* listing,
                       unsigned long messages) {
  std::string dos_name = dos_path_shown(upper_ascii(name));
  OutFile* out = nullptr;
  if (run.update) {
    *run.target = UpdateTarget();
    UpdateOpen opened = open_update_target(run.target, run.format, name, listing, run.dry_run, &out);
    if (opened == UpdateOpen::refused) {
      run.result->files.pop_back();
      return nullptr;
    }
  }
  // An archive format's files all take the locks: --update appends under them.
  if (!adding(run)) {
    out = run.dry_run
              ? (run.replace ? out_check_replace(name.c_str(), listing, true) : out_check(name.c_str(), listing))
          : run.replace ? out_replace(name.c_str(), listing, true)
                        : out_create(name.c_str(), listing);
  }
  if (!out) {
    run.result->files.pop_back();
    show_create_error(board);
    return nullptr;
  }
  if (adding(run)) {
    ExportedFile& file = run.result->files.back();
    file.added_to = true;
    file.archived = run.target->archived;
  }
  show_progress_output(dos_name.c_str());
  // Kept for the whole file; without memory for it the file is written through the
  // one it has.
  out_set_buffer(out, output_buffer_bytes);
  ExportedFile& file = run.result->files.back();
  file.host_path.assign(out->where.host_path, 0, file.host_path.capacity());
  run.writer->expect_messages(messages);
  run.writer->start_file(out);
  if (adding(run) && run.target->folder_open && !run.dry_run) run.writer->start_folder(&run.target->folder);
  return out;
}

// The file's entry in the result, made before the file is created or emptied: from
// then on the export takes no memory it could fail to get.
void prepare_file_entry(ExportRun& run, const std::string& name, int boards) {
  ExportedFile file;
  file.name = name;
  file.host_path.reserve(PATH_MAX);
  file.boards.reserve(static_cast<std::size_t>(boards));
  run.result->files.push_back(std::move(file));
}

// A close that fails loses what was written last, so it is an error like any write;
// a replacement that could not be put in place leaves the old file.
int close_checked(ExportRun& run, OutFile* out) {
  run.result->files.back().bytes = out_bytes(out);
  bool replaces = out->replaces;
  std::string left = replaces ? out_left_line(out) : std::string();
  FileFailure where;
  if (adding(run)) {
    if (finish_update_target(run.target, out, &where) == 0) return 0;
    show_write_error(where);
    run.result->files.pop_back();
    return -1;
  }
  int closed = out_close(out, &where);
  if (closed == 0) return 0;
  show_write_error(where);
  if (replaces && closed != out_close_after_rename) {
    tell_operator({OperatorTextKind::report, 0, nullptr, left.c_str()});
    run.result->files.pop_back();
  }
  return -1;
}

// After an error already shown: what was written stays in a file written in place.
int give_up(ExportRun& run, OutFile* out) {
  abandon(run, out);
  run.result->failed = true;
  return -1;
}

// A board the export goes through: selected, with live messages.
bool board_exported(const ExportCriteria& c, const MsgInfo& info, int board) {
  return c.selected_boards[board - 1] && info.active_counts[board - 1] != 0;
}

// Board n's file; a maildir's folder is the whole name and the board's three digits.
void board_output_name(const ExportRun& run, int board, std::string* name) {
  if (run.format != ExportFormat::maildir) {
    make_board_file_name(run.criteria.output_name.c_str(), board, name, run.whole_extension);
    return;
  }
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", board);
  *name = run.criteria.output_name + digits;
}

// `selected`: how many boards it goes through, holding `expected` messages.
int export_boards(ExportRun& run, const MsgInfo& info, int selected, unsigned long expected) {
  const ExportCriteria& c = run.criteria;
  run.result->boards.reserve(static_cast<std::size_t>(selected));
  run.result->files.reserve(c.multiple_files ? static_cast<std::size_t>(selected) : 1u);
  OutFile* out = nullptr;
  if (!c.multiple_files) {
    prepare_file_entry(run, c.output_name, selected);
    out = create_output(run, c.output_name, 0, nullptr, expected);
    if (!out) return -1;
  } else if (!out_name_takes_board_files(c.output_name.c_str())) {
    show_create_error(0);
    return -1;
  }

  std::string board_file_name;
  // The board files' directory is listed once for all of them.
  NameListing listing;
  for (int n = 1; c.multiple_files && n <= board_count; ++n) {
    if (!board_exported(c, info, n)) continue;
    board_output_name(run, n, &board_file_name);
    want_name(&listing, board_file_name.c_str());
  }
  BoardRecord board;
  for (int n = 1; n <= board_count; ++n) {
    if (peek_key() && static_cast<uint8_t>(wait_key()) == key_esc) {
      run.result->stopped_by_esc = true;
      break;
    }
    if (!board_exported(c, info, n)) continue;
    uint16_t count = info.active_counts[n - 1];

    rewind_index();
    read_board_record(n, &board);
    if (c.multiple_files) {
      board_output_name(run, n, &board_file_name);
      prepare_file_entry(run, board_file_name, 1);
      out = create_output(run, board_file_name, n, &listing, count);
      if (!out) return -1;
    }
    if (out->failed) {
      show_write_error(out->where);
      return give_up(run, out);
    }
    show_progress_board(n, board);

    if (export_board(run, n, count, board, out) != BoardEnd::done) return give_up(run, out);
    if (c.multiple_files) {
      OutFile* finished = out;
      out = nullptr;
      // Esc within the board: its replacement is not whole.
      if (run.result->stopped_by_esc && (finished->replaces || adding(run))) {
        abandon(run, finished);
        continue;
      }
      if (close_checked(run, finished) != 0) return -1;
    }
  }

  if (!c.multiple_files) {
    if (run.result->stopped_by_esc && (out->replaces || adding(run))) {
      abandon(run, out);
      return 0;
    }
    return close_checked(run, out);
  }
  return 0;
}

}  // namespace

int export_messages() {
  const ExportCriteria& c = export_criteria();
  const MessageBaseFiles& files = message_base();
  const RunSettings& settings = run_settings();
  reset_export_result();
  ExportResult& result = export_result();

  MsgInfo info;
  if (read_msg_info(&info) != 0) {
    show_read_error(msginfo_read_text, files.info_file);
    result.failed = true;
    return -1;
  }

  set_index_buffer();
  int selected = 0;
  unsigned long expected_messages = 0;
  for (int n = 1; n <= board_count; ++n) {
    if (!board_exported(c, info, n)) continue;
    ++selected;
    expected_messages += info.active_counts[n - 1];
  }
  hold_records(expected_messages, c.first_number, c.last_number);

  ChosenWriter chosen = make_format_writer(settings.format, settings.domain);
  std::unique_ptr<ThreadIndex> threads;
  std::unique_ptr<ThreadIds> ids;
  if (chosen.writer->wants_ids()) {
    threads = read_thread_index();
    ids.reset(new ThreadIds);  // not cleared: a stem is read only where `known` says
  }
  bool text = settings.format == ExportFormat::text;
  bool update = settings.update || settings.format == ExportFormat::maildir;
  std::unique_ptr<UpdateTarget> target(update ? new UpdateTarget : nullptr);
  ExportRun run{c,           files,   chosen.writer.get(), chosen.deliver, threads.get(), ids.get(),
                !text,       &result, settings.dry_run,    !text,          update,        settings.format,
                target.get()};
  int status = export_boards(run, info, selected, expected_messages);
  if (status != 0) result.failed = true;
  // What the files that stay hold; a file given up holds nothing of the run.
  for (const ExportedFile& file : result.files) {
    result.bytes += file.bytes;
    result.messages += file.messages;
    for (int board : file.boards) note_board(&result.boards, board);
  }
  return status;
}

}  // namespace cvx
