// The Message-ID stems of the messages an export names, its own and their parents',
// each made once from its header and board: a thread's root is named by all its
// replies, and a parent exported before its reply is not hashed again.
#pragma once
#include <bitset>
#include <cstdint>

#include "formats/message_id.h"
#include "records/records.h"
#include "records/thread_index.h"

namespace cvx {

struct ThreadIds {
  // Number n's stem, made with the board of its first live index entry.
  std::bitset<thread_numbers> known;
  MessageIdStem stem[thread_numbers];
};

// The stem of the message at index number `number` exported from `board_number`.
MessageIdStem own_id(ThreadIds* ids, const ThreadIndex& index, int number, const MsgHeader& header, int board_number);
// The stems of `count` ancestors (from find_ancestors, oldest first) into `stems`.
// Returns how many, the nearest kept: a header that can no longer be read ends the
// list on its side.
int ancestor_ids(ThreadIds* ids, const ThreadIndex& index, const int16_t* ancestors, int count, MessageIdStem* stems);

// Brings into the processor's cache what own_id and find_ancestors will look at for
// the message at index number `number` (0: none): its place in the index and among
// the stems, and its parent's, with the parent's held header.
void prefetch_thread_places(const ThreadIds& ids, const ThreadIndex& index, int number);

}  // namespace cvx
