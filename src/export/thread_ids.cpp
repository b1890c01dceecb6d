#include "export/thread_ids.h"

#include "export/message_source.h"

namespace cvx {

MessageIdStem own_id(ThreadIds* ids, const ThreadIndex& index, int number, const MsgHeader& header, int board_number) {
  // A number on two boards is named as a parent with its first entry's board: only
  // that stem is kept.
  bool kept = thread_live(index, number) && thread_board(index, number) == board_number;
  if (kept && ids->known.test(number)) return ids->stem[number];
  MessageIdStem stem = message_id_stem(id_fields_of(header, board_number));
  if (kept) {
    ids->stem[number] = stem;
    ids->known.set(number);
  }
  return stem;
}

int ancestor_ids(ThreadIds* ids, const ThreadIndex& index, const int16_t* ancestors, int count, MessageIdStem* stems) {
  // From the parent back, so that a header that fails leaves the nearest ones.
  int first = count;
  while (first > 0) {
    auto number = static_cast<uint16_t>(ancestors[first - 1]);
    if (!ids->known.test(number)) {
      MsgHeader header;
      if (read_header(static_cast<int16_t>(number), &header) != 0) break;
      ids->stem[number] = message_id_stem(id_fields_of(header, thread_board(index, number)));
      ids->known.set(number);
    }
    --first;
  }
  for (int i = first; i < count; ++i) stems[i - first] = ids->stem[static_cast<uint16_t>(ancestors[i])];
  return count - first;
}

}  // namespace cvx
