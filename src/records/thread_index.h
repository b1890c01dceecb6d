// The message numbers the index holds, read once for a writer that threads messages,
// and the ancestors a message names through the previous reply links.
//
// A parent is named only when it is live in the index and its header can be read.
// No message names itself: in a loop of reply links the lowest number of the loop is
// the thread's root and names no parent, and every other message of the loop names
// its parents up to it. A message that leads into a loop names the loop's messages
// up to that root.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/base_limits.h"
#include "records/records.h"

namespace cvx {

constexpr std::size_t thread_numbers = 32768;  // the positive message numbers, and 0

// What a thread needs of one number, together: a walk up the links touches one place
// for each number it meets.
struct ThreadNode {
  uint16_t link;           // its header's previous reply link, once read
  uint16_t parent;         // the parent it names (0: none), once placed
  uint16_t root;           // its thread's root, once placed
  uint16_t walk_position;  // where it stands in the walk under way
  uint8_t board;           // of the first live index entry with the number
  uint8_t state;           // thread_state bits
};

namespace thread_state {
constexpr uint8_t live = 1;        // a live entry of the index has the number
constexpr uint8_t link_known = 2;  // its header was read
constexpr uint8_t unreadable = 4;  // its header could not be read
constexpr uint8_t placed = 8;      // parent and root are known
constexpr uint8_t on_walk = 16;    // in the walk under way
}  // namespace thread_state

struct ThreadIndex {
  ThreadNode node[thread_numbers];
  uint16_t walk[thread_numbers];  // the numbers of the walk under way, in order
};

inline bool thread_live(const ThreadIndex& index, int number) {
  return number > 0 && static_cast<std::size_t>(number) < thread_numbers &&
         (index.node[number].state & thread_state::live) != 0;
}
// The board a parent's ID is made with: its first live index entry's.
inline int thread_board(const ThreadIndex& index, int number) { return index.node[number].board; }

// The whole index from its start, rewound again after; entries past a short read are
// not there.
std::unique_ptr<ThreadIndex> read_thread_index();
// The ancestors the message at index number `number` (whose header is `header`)
// names: at most most_ancestors, the root first, then the nearest ancestors, the
// parent last. Returns how many.
int find_ancestors(ThreadIndex* index, int number, const MsgHeader& header, int16_t* ancestors);

}  // namespace cvx
