#include "records/board_summaries.h"

#include "records/board_entries.h"
#include "records/held_records.h"
#include "records/read_error_texts.h"
#include "shell/failure_report.h"
#include "shell/message_base.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

// The board's live entries in index order, their headers and where their text lies
// (MSGTXT.BBS's size is enough to know a range past its end, as the export's reads
// would find it); -1 after the error box. `text_bytes` -1: the size is not known.
int summarise_messages(BoardSummary* summary, int64_t text_bytes) {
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
    if (text_bytes >= 0 && !text_blocks_fit(header, text_bytes)) {
      show_read_error(msgtxt_end_text, message_base().text_file);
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
  hold_header_records(messages, 0, 0);
  int64_t text_bytes = message_base().text_file ? in_size(message_base().text_file) : -1;

  for (int n = 1; n <= board_count; ++n) {
    BoardSummary summary;
    summary.board = n;
    summary.messages = info.active_counts[n - 1];
    read_board_record(n, &summary.record);
    if (summary.messages == 0 && field_length(summary.record.name) == 0) continue;
    if (summary.messages != 0 && summarise_messages(&summary, text_bytes) != 0) return -1;
    summaries->push_back(summary);
  }
  return 0;
}

}  // namespace cvx
