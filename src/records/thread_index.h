// The message numbers the index holds, read once for a writer that threads
// messages, and the ancestors of a message found through its previous reply links.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>

#include "platform/base_limits.h"
#include "records/records.h"

namespace cvx {

struct ThreadIndex {
  std::bitset<32768> live;  // number n: a live entry of the index has it
  // The previous reply link of each header read for a thread, so that a header
  // many messages descend from is read once.
  std::bitset<32768> link_known;
  uint16_t link[32768];
};

// The whole index from its start, rewound again after; entries past a short read are
// not there.
std::unique_ptr<ThreadIndex> read_thread_index();
// Up to most_ancestors numbers, oldest first, through the previous reply links from
// the header's: a link stops at 0, at a number met before, at a number the index
// does not hold and at a header that cannot be read. Returns how many.
int find_ancestors(ThreadIndex* index, const MsgHeader& header, int16_t* ancestors);

}  // namespace cvx
