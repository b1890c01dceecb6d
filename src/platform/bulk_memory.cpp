#include "platform/bulk_memory.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/pc.h"

namespace cvx {
namespace {

constexpr std::size_t small_page_bytes = 4096;
constexpr std::size_t huge_page_bytes = std::size_t{2} << 20;
// A copy this large or larger gets huge pages of its own.
constexpr std::size_t own_pages_from = huge_page_bytes / 2;
// The first copy this large or larger (and smaller than the above) makes the shared
// huge page: below it, the copy's few small pages cost less than zeroing 2 MiB.
constexpr std::size_t shared_page_from = std::size_t{128} << 10;

// The shared huge page: pieces are taken from its start on and given back all
// together; the one taken last can be taken again (a board file's buffer after the
// board before it).
struct SharedPage {
  void* allocation = nullptr;
  unsigned char* start = nullptr;
  std::size_t used = 0;
  std::size_t last = 0;  // where the piece taken last starts
  unsigned pieces = 0;
} shared;

std::size_t round_up(std::size_t n, std::size_t unit) { return (n + unit - 1) & ~(unit - 1); }

// `bytes` rounded up to whole huge pages, starting at a huge page's boundary and
// marked for huge pages; the allocation has room for the alignment.
BulkRoom take_huge_pages(std::size_t bytes) {
  std::size_t rounded = round_up(bytes, huge_page_bytes);
  void* allocation = pc_alloc(rounded + huge_page_bytes);
  if (!allocation) return {};
  auto start = reinterpret_cast<unsigned char*>(round_up(reinterpret_cast<uintptr_t>(allocation), huge_page_bytes));
  ::madvise(start, rounded, MADV_HUGEPAGE);
  return {allocation, start};
}

// The whole pages of a room that is about to be filled, in one call rather than one
// page fault each. Where the system cannot, the faults come as before.
void populate(unsigned char* bytes, std::size_t n) {
  uintptr_t from = round_up(reinterpret_cast<uintptr_t>(bytes), small_page_bytes);
  uintptr_t to = (reinterpret_cast<uintptr_t>(bytes) + n) & ~uintptr_t{small_page_bytes - 1};
#ifdef MADV_POPULATE_WRITE
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

bool in_shared_page(const void* p) {
  auto* b = static_cast<const unsigned char*>(p);
  return shared.start && b >= shared.start && b < shared.start + huge_page_bytes;
}

// A piece of the shared huge page, whole small pages of it; nullptr when it has no
// room left.
unsigned char* take_piece(std::size_t bytes) {
  if (!shared.start || bytes == 0 || huge_page_bytes - shared.used < bytes) return nullptr;
  shared.last = shared.used;
  shared.used += round_up(bytes, small_page_bytes);
  ++shared.pieces;
  return shared.start + shared.last;
}

// A piece of the shared huge page when it has room, else a block from the heap.
BulkRoom piece_or_heap(std::size_t bytes) {
  if (unsigned char* piece = take_piece(bytes)) return {piece, piece};
  void* allocation = pc_alloc(bytes);
  return {allocation, static_cast<unsigned char*>(allocation)};
}

}  // namespace

BulkRoom take_copy_room(std::size_t bytes) {
  BulkRoom room;
  if (bytes >= own_pages_from) {
    room = take_huge_pages(bytes);
  } else {
    if (!shared.start && bytes >= shared_page_from) {
      BulkRoom page = take_huge_pages(huge_page_bytes);
      shared.allocation = page.allocation;
      shared.start = page.bytes;
    }
    room = piece_or_heap(bytes);
  }
  if (room.bytes) populate(room.bytes, bytes);
  return room;
}

BulkRoom take_buffer_room(std::size_t bytes) { return piece_or_heap(bytes); }

void give_back_room(void* allocation) {
  if (!in_shared_page(allocation)) {
    pc_free(allocation);
    return;
  }
  if (static_cast<unsigned char*>(allocation) == shared.start + shared.last) shared.used = shared.last;
  if (--shared.pieces > 0) return;
  pc_free(shared.allocation);
  shared = SharedPage{};
}

}  // namespace cvx
