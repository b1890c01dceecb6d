// The walk through the message index, board by board: the entries of one board in
// index order, read in buffers of at most 192 KiB, and the records of the entries
// coming next brought into the cache ahead of their turn.
#pragma once

#include "records/records.h"

namespace cvx {

// Gives the index the read buffer the board passes walk it with.
void set_index_buffer();
void rewind_index();
// The next entry in order; 0, or -1 when fewer than 3 bytes could be read.
int read_index_entry(MsgIdxEntry* entry);
// read_index_entry until an entry is live and of this board: 0, -1 as soon as a read
// fails, or index_scan_goes_on when a buffer of the index (at most 192 KiB) went by
// without one; the caller looks at the keyboard and calls again. A damaged index can
// be of any size, so a scan is never one long wait.
constexpr int index_scan_goes_on = 1;
int read_board_entry(int board, MsgIdxEntry* entry);
// Brings the held header and text of the board's next entries into the processor's
// cache while the message in hand is written; reads nothing and changes nothing.
// Returns the next entry's message number, 0 when none is buffered.
int prefetch_upcoming_records();

}  // namespace cvx
