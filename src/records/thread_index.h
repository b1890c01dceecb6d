// The message numbers the index holds, read once for a writer that threads messages,
// and the ancestors a message names through the previous reply links.
//
// A parent is named only when it is live in the index and its header can be read.
// No message names itself: in a loop of reply links the lowest number of the loop is
// the thread's root and names no parent, and every other message of the loop names
// its parents up to it. A message that leads into a loop names the loop's messages
// up to that root.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>

#include "platform/base_limits.h"
#include "records/records.h"

namespace cvx {

constexpr std::size_t thread_numbers = 32768;  // the positive message numbers, and 0

struct ThreadIndex {
  std::bitset<thread_numbers> live;  // number n: a live entry of the index has it
  // The board of the first live entry with the number: a parent's ID is made with it.
  uint8_t board[thread_numbers];
  // The previous reply link of each header read for a thread, so that a header many
  // messages descend from is read once; a header that could not be read is marked.
  std::bitset<thread_numbers> link_known;
  std::bitset<thread_numbers> unreadable;
  uint16_t link[thread_numbers];
  // Each number of a thread placed once: the parent it names (0: none) and its root.
  std::bitset<thread_numbers> placed;
  uint16_t parent[thread_numbers];
  uint16_t root[thread_numbers];
  // The numbers of one walk up the links, in order, and where each stands in it.
  std::bitset<thread_numbers> on_walk;
  uint16_t walk[thread_numbers];
  uint16_t walk_position[thread_numbers];
};

// The whole index from its start, rewound again after; entries past a short read are
// not there.
std::unique_ptr<ThreadIndex> read_thread_index();
// The ancestors the message at index number `number` (whose header is `header`)
// names: at most most_ancestors, the root first, then the nearest ancestors, the
// parent last. Returns how many.
int find_ancestors(ThreadIndex* index, int number, const MsgHeader& header, int16_t* ancestors);

}  // namespace cvx
