// The Message-ID stems of the ancestors a message names, each made once from its
// header and the board of its index entry: a thread's root is named by all its
// replies.
#pragma once
#include <bitset>
#include <cstdint>

#include "formats/message_id.h"
#include "records/records.h"
#include "records/thread_index.h"

namespace cvx {

struct AncestorIds {
  std::bitset<thread_numbers> known;
  MessageIdStem stem[thread_numbers];
};

// The stems of `count` ancestors (from find_ancestors, oldest first) into `stems`.
// Returns how many, the nearest kept: a header that can no longer be read ends the
// list on its side.
int ancestor_ids(AncestorIds* ids, const ThreadIndex& index, const int16_t* ancestors, int count, MessageIdStem* stems);

}  // namespace cvx
