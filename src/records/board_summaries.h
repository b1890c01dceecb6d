// What each board of the base holds, read the way an export of every board reads it:
// MSGINFO.BBS for the live counts, the board's first live index entries in index
// order, their headers, and whether the text file holds their text.
#pragma once
#include <cstdint>
#include <vector>

#include "records/records.h"

namespace cvx {

struct BoardSummary {
  int board = 0;
  BoardRecord record{};
  uint16_t messages = 0;  // the live count MSGINFO.BBS gives; the export writes as many
  // The headers' own numbers, as the export writes them, and the dates as stored of
  // the first and the last live message in index order; none without messages.
  int16_t lowest = 0;
  int16_t highest = 0;
  decltype(MsgHeader::date_text) first_date{};
  decltype(MsgHeader::date_text) last_date{};
};

// Every board whose record has a name or whose live count is not 0, in board order.
// 0, or -1 after the error box an export shows for the same damage.
int read_board_summaries(std::vector<BoardSummary>* summaries);

}  // namespace cvx
