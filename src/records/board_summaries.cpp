#include "records/board_summaries.h"

#include "records/board_entries.h"
#include "records/held_records.h"
#include "records/read_error_texts.h"
#include "shell/failure_report.h"
#include "shell/message_base.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

// The board's live entries in index order and their headers; -1 after the error box.
int summarise_messages(BoardSummary* summary) {
  rewind_index();
  MsgIdxEntry entry;
  MsgHeader header;
  for (uint16_t position = 0; position < summary->messages; ++position) {
    int found;
    while ((found = read_board_entry(summary->board, &entry)) == index_scan_goes_on) {
    }
    if (found != 0) {
      show_read_error(msgidx_end_text, message_base().index_file);
      return -1;
    }
    if (read_header(entry.number, &header) != 0) {
      show_read_error(msghdr_end_text, message_base().header_file);
      return -1;
    }
    if (position == 0 || header.number < summary->lowest) summary->lowest = header.number;
    if (position == 0 || header.number > summary->highest) summary->highest = header.number;
    if (position == 0) summary->first_date = header.date_text;
    summary->last_date = header.date_text;
  }
  return 0;
}

}  // namespace

int read_board_summaries(std::vector<BoardSummary>* summaries) {
  summaries->clear();
  MsgInfo info;
  if (read_msg_info(&info) != 0) {
    show_read_error(msginfo_read_text, message_base().info_file);
    return -1;
  }
  set_index_buffer();
  unsigned long messages = 0;
  for (uint16_t count : info.active_counts) messages += count;
  hold_records(messages, 0, 0);

  for (int n = 1; n <= board_count; ++n) {
    BoardSummary summary;
    summary.board = n;
    summary.messages = info.active_counts[n - 1];
    read_board_record(n, &summary.record);
    if (summary.messages == 0 && field_length(summary.record.name) == 0) continue;
    if (summary.messages != 0 && summarise_messages(&summary) != 0) return -1;
    summaries->push_back(summary);
  }
  return 0;
}

}  // namespace cvx
