#include "records/thread_index.h"

#include <algorithm>

#include "records/board_entries.h"

namespace cvx {
namespace {

using namespace thread_state;

// Whether `number` can be named as a parent; its link is then known.
bool nameable(ThreadIndex* index, unsigned number) {
  if (number == 0 || number >= thread_numbers) return false;
  ThreadNode& node = index->node[number];
  if ((node.state & live) == 0 || (node.state & unreadable) != 0) return false;
  if ((node.state & link_known) != 0) return true;
  uint16_t link;
  if (read_reply_link(static_cast<int16_t>(number), &link) != 0) {
    node.state |= unreadable;
    return false;
  }
  node.link = link;
  node.state |= link_known;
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
    ThreadNode& node = index->node[number];
    node.walk_position = static_cast<uint16_t>(length);
    node.state |= on_walk;
    index->walk[length++] = number;
    uint16_t next = node.link;
    if (!nameable(index, next)) break;
    const ThreadNode& after = index->node[next];
    if ((after.state & on_walk) != 0) {
      looped = true;
      loop = after.walk_position;
      break;
    }
    if ((after.state & placed) != 0) {
      joined = next;
      break;
    }
    number = next;
  }
  uint16_t root;
  if (looped) {
    root = *std::min_element(index->walk + loop, index->walk + length);
  } else if (joined != 0) {
    root = index->node[joined].root;
  } else {
    root = index->walk[length - 1];
  }
  for (std::size_t i = 0; i < length; ++i) {
    ThreadNode& node = index->node[index->walk[i]];
    if (index->walk[i] == root) {
      node.parent = 0;
    } else if (i + 1 < length) {
      node.parent = index->walk[i + 1];
    } else {
      node.parent = looped ? index->walk[loop] : joined;
    }
    node.root = root;
    node.state = static_cast<uint8_t>((node.state | placed) & ~on_walk);
  }
}

}  // namespace

std::unique_ptr<ThreadIndex> read_thread_index() {
  auto index = std::make_unique<ThreadIndex>();
  rewind_index();
  MsgIdxEntry entry;
  while (read_index_entry(&entry) == 0) {
    if (entry.number <= 0) continue;
    ThreadNode& node = index->node[entry.number];
    if ((node.state & live) != 0) continue;
    node.state = live;
    node.board = entry.board;
  }
  rewind_index();
  return index;
}

int find_ancestors(ThreadIndex* index, int number, const MsgHeader& header, int16_t* ancestors) {
  uint16_t parent = 0;
  if (thread_live(*index, number)) {
    ThreadNode& self = index->node[number];
    if ((self.state & placed) == 0) {
      self.link = header.prev_reply;
      self.state = static_cast<uint8_t>((self.state | link_known) & ~unreadable);
      place(index, static_cast<uint16_t>(number));
    }
    parent = self.parent;
  } else if (nameable(index, header.prev_reply)) {
    // Not in the index itself, so in no loop of it: its parent's thread is its own.
    parent = header.prev_reply;
    if ((index->node[parent].state & placed) == 0) place(index, parent);
  }
  int found = 0;
  uint16_t n = parent;
  while (n != 0 && found < most_ancestors) {
    ancestors[found++] = static_cast<int16_t>(n);
    n = index->node[n].parent;
  }
  // More than fit: the root takes the farthest place, the nearest ancestors the rest.
  if (n != 0) ancestors[found - 1] = static_cast<int16_t>(index->node[parent].root);
  std::reverse(ancestors, ancestors + found);
  return found;
}

}  // namespace cvx
