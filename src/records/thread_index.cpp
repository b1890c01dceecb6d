#include "records/thread_index.h"

#include <algorithm>

#include "records/board_entries.h"

namespace cvx {

std::unique_ptr<ThreadIndex> read_thread_index() {
  auto index = std::make_unique<ThreadIndex>();
  rewind_index();
  MsgIdxEntry entry;
  while (read_index_entry(&entry) == 0) {
    if (entry.number > 0) index->live.set(static_cast<std::size_t>(entry.number));
  }
  rewind_index();
  return index;
}

int find_ancestors(ThreadIndex* index, const MsgHeader& header, int16_t* ancestors) {
  int found = 0;
  uint16_t link = header.prev_reply;
  MsgHeader parent;
  while (found < most_ancestors && link != 0 && link < index->live.size() && index->live.test(link)) {
    auto number = static_cast<int16_t>(link);
    if (number == header.number || std::find(ancestors, ancestors + found, number) != ancestors + found) break;
    if (!index->link_known.test(link)) {
      if (read_header(number, &parent) != 0) break;
      index->link[link] = parent.prev_reply;
      index->link_known.set(link);
    }
    ancestors[found++] = number;
    link = index->link[number];
  }
  std::reverse(ancestors, ancestors + found);
  return found;
}

}  // namespace cvx
