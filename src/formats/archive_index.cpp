/*
 * Gathers archived messages in any order, sorts them by stem and suffix, and then answers look-ups
 * by binary search. finish_index must therefore run after the last index_archived and before the
 * first look-up. take_held marks entries in the sorted vector itself, while take_next_suffix notes
 * what it hands out in a separate map, so the vector's order is never disturbed.
 */
#include "formats/archive_index.h"

#include <algorithm>

namespace cvx {
namespace {

bool by_stem_and_suffix(const ArchivedMessage& a, const ArchivedMessage& b) {
  return a.stem != b.stem ? a.stem < b.stem : a.suffix < b.suffix;
}

// Half open, and pointing into the vector: another index_archived may move the entries away.
struct StemRange {
  ArchivedMessage* first;
  ArchivedMessage* last;
};

StemRange stem_range(ArchiveIndex* index, uint64_t stem) {
  ArchivedMessage key;
  key.stem = stem;
  auto low = std::lower_bound(index->messages.begin(), index->messages.end(), key,
                              [](const ArchivedMessage& a, const ArchivedMessage& b) { return a.stem < b.stem; });
  auto high = low;
  while (high != index->messages.end() && high->stem == stem) ++high;
  return {index->messages.data() + (low - index->messages.begin()),
          index->messages.data() + (high - index->messages.begin())};
}

}  // namespace

void index_archived(ArchiveIndex* index, const ArchivedMessage& message) {
  index->messages.push_back(message);
  index->finished = false;
}

void finish_index(ArchiveIndex* index) {
  std::stable_sort(index->messages.begin(), index->messages.end(), by_stem_and_suffix);
  index->finished = true;
}

bool index_has_stem(const ArchiveIndex& index, uint64_t stem) {
  // The cast is harmless: stem_range changes nothing, and its pointers are only compared here.
  StemRange range = stem_range(const_cast<ArchiveIndex*>(&index), stem);
  return range.first != range.last;
}

bool take_held(ArchiveIndex* index, uint64_t stem, const BodyDigest& plain, const BodyDigest& with_kludges) {
  StemRange range = stem_range(index, stem);
  for (ArchivedMessage* m = range.first; m != range.last; ++m) {
    if (m->taken) continue;
    if (!m->digested) {
      m->digested = index->digest_source && index->digest_source(index->digest_context, m->source, &m->digest);
      if (!m->digested) {
        m->taken = true;  // unreadable: it can stand for nothing
        continue;
      }
    }
    if (m->digest == plain || m->digest == with_kludges) {
      m->taken = true;
      return true;
    }
  }
  return false;
}

uint32_t take_next_suffix(ArchiveIndex* index, uint64_t stem) {
  StemRange range = stem_range(index, stem);
  // Sorting puts the highest suffix last. With 1 and 3 archived the first call gives 4, leaving
  // the gap at 2, and the next finds 4 in the map and gives 5.
  uint32_t highest = range.first != range.last ? range.last[-1].suffix : 0;
  auto given = index->suffixes_given.find(stem);
  if (given != index->suffixes_given.end() && given->second > highest) highest = given->second;
  uint32_t next = highest + 1;
  index->suffixes_given[stem] = next;
  return next;
}

}  // namespace cvx
