/*
 * Makes Message-ID stems on demand and keeps them in ThreadIds by message number, a known bit
 * marking each filled slot. own_id and ancestor_ids share that table, so whichever meets a message
 * first saves the other the work; prefetch_thread_places fills nothing in it.
 */
#include "export/thread_ids.h"

#include "export/message_source.h"
#include "records/held_records.h"
#include "records/record_layout.h"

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
  // With count 3 and the header of ancestors[1] unreadable, first stops at 2: the stem of
  // ancestors[2] goes to stems[0] and 1 is returned.
  for (int i = first; i < count; ++i) stems[i - first] = ids->stem[static_cast<uint16_t>(ancestors[i])];
  return count - first;
}

void prefetch_thread_places(const ThreadIds& ids, const ThreadIndex& index, int number) {
  if (number <= 0 || static_cast<std::size_t>(number) >= thread_numbers) return;
  __builtin_prefetch(&index.node[number]);
  __builtin_prefetch(&ids.stem[number]);
  const uint8_t* header = held_header(number);
  if (!header) return;
  uint16_t parent = decode_word(header + msg_header_layout::prev_reply_at);
  // The parent number comes straight from the stored bytes and can be as large as 65535, so it is
  // bounded before it indexes the arrays; 0 means no parent.
  if (parent == 0 || parent >= thread_numbers) return;
  __builtin_prefetch(&index.node[parent]);
  __builtin_prefetch(&ids.stem[parent]);
  if (const uint8_t* parent_header = held_header(parent)) {
    __builtin_prefetch(parent_header);
    __builtin_prefetch(parent_header + msg_header_bytes - 1);
  }
}

}  // namespace cvx
