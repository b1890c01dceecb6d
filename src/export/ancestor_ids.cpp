#include "export/ancestor_ids.h"

#include "export/message_source.h"

namespace cvx {

int ancestor_ids(AncestorIds* ids, const ThreadIndex& index, const int16_t* ancestors, int count,
                 MessageIdStem* stems) {
  // From the parent back, so that a header that fails leaves the nearest ones.
  int first = count;
  while (first > 0) {
    auto number = static_cast<uint16_t>(ancestors[first - 1]);
    if (!ids->known.test(number)) {
      MsgHeader header;
      if (read_header(static_cast<int16_t>(number), &header) != 0) break;
      ids->stem[number] = message_id_stem(id_fields_of(header, index.board[number]));
      ids->known.set(number);
    }
    --first;
  }
  for (int i = first; i < count; ++i) stems[i - first] = ids->stem[static_cast<uint16_t>(ancestors[i])];
  return count - first;
}

}  // namespace cvx
