#include "records/thread_index.h"

#include <algorithm>

#include "records/board_entries.h"

namespace cvx {
namespace {

// Whether `number` can be named as a parent; its link is then known.
bool nameable(ThreadIndex* index, unsigned number) {
  if (number == 0 || number >= thread_numbers || !index->live.test(number)) return false;
  if (index->link_known.test(number)) return true;
  if (index->unreadable.test(number)) return false;
  MsgHeader header;
  if (read_header(static_cast<int16_t>(number), &header) != 0) {
    index->unreadable.set(number);
    return false;
  }
  index->link[number] = header.prev_reply;
  index->link_known.set(number);
  return true;
}

// Places every number from `start` up the links to one already placed, to the end of
// the links, or round a loop; each number is walked once in a whole export. `start`'s
// link is known.
void place(ThreadIndex* index, uint16_t start) {
  std::size_t length = 0;
  uint16_t number = start;
  uint16_t joined = 0;        // placed before: the walk ends below it
  std::size_t loop = length;  // where the loop starts in the walk, when there is one
  bool looped = false;
  while (true) {
    index->walk_position[number] = static_cast<uint16_t>(length);
    index->walk[length++] = number;
    index->on_walk.set(number);
    uint16_t next = index->link[number];
    if (!nameable(index, next)) break;
    if (index->on_walk.test(next)) {
      looped = true;
      loop = index->walk_position[next];
      break;
    }
    if (index->placed.test(next)) {
      joined = next;
      break;
    }
    number = next;
  }
  uint16_t root;
  if (looped) {
    root = *std::min_element(index->walk + loop, index->walk + length);
  } else if (joined != 0) {
    root = index->root[joined];
  } else {
    root = index->walk[length - 1];
  }
  for (std::size_t i = 0; i < length; ++i) {
    uint16_t n = index->walk[i];
    uint16_t parent;
    if (n == root) {
      parent = 0;
    } else if (i + 1 < length) {
      parent = index->walk[i + 1];
    } else {
      parent = looped ? index->walk[loop] : joined;
    }
    index->parent[n] = parent;
    index->root[n] = root;
    index->placed.set(n);
    index->on_walk.reset(n);
  }
}

}  // namespace

std::unique_ptr<ThreadIndex> read_thread_index() {
  // Not cleared: only the bit sets must start empty, and each array is read only
  // where they say it was written, so its pages are touched only where a run uses them.
  std::unique_ptr<ThreadIndex> index(new ThreadIndex);
  rewind_index();
  MsgIdxEntry entry;
  while (read_index_entry(&entry) == 0) {
    if (entry.number <= 0) continue;
    auto number = static_cast<std::size_t>(entry.number);
    if (index->live.test(number)) continue;
    index->live.set(number);
    index->board[number] = entry.board;
  }
  rewind_index();
  return index;
}

int find_ancestors(ThreadIndex* index, int number, const MsgHeader& header, int16_t* ancestors) {
  uint16_t parent = 0;
  if (number > 0 && static_cast<std::size_t>(number) < thread_numbers && index->live.test(number)) {
    auto self = static_cast<uint16_t>(number);
    if (!index->placed.test(self)) {
      index->link[self] = header.prev_reply;
      index->link_known.set(self);
      index->unreadable.reset(self);
      place(index, self);
    }
    parent = index->parent[self];
  } else if (nameable(index, header.prev_reply)) {
    // Not in the index itself, so in no loop of it: its parent's thread is its own.
    parent = header.prev_reply;
    if (!index->placed.test(parent)) place(index, parent);
  }
  int found = 0;
  uint16_t n = parent;
  while (n != 0 && found < most_ancestors) {
    ancestors[found++] = static_cast<int16_t>(n);
    n = index->parent[n];
  }
  // More than fit: the root takes the farthest place, the nearest ancestors the rest.
  if (n != 0) ancestors[found - 1] = static_cast<int16_t>(index->root[parent]);
  std::reverse(ancestors, ancestors + found);
  return found;
}

}  // namespace cvx
