// Memory for the copies of base files a run holds and for the output buffer beside
// them, taken from the system in as few pages as it allows. Each page the system
// hands out costs about as much to take and give back whatever its size, and the
// copies are read in no order, so they go in huge pages where the system has them:
// a large copy in its own, smaller ones and the buffer sharing one.
#pragma once
#include <cstddef>

namespace cvx {

struct BulkRoom {
  void* allocation = nullptr;      // what give_back_room takes
  unsigned char* bytes = nullptr;  // where the room starts
};

// Room for a copy about to be read in whole, its pages taken in one call where the
// system can; {} without memory for it.
BulkRoom take_copy_room(std::size_t bytes);
// Room for an output buffer: among the copies when their shared huge page has room
// left, else from the heap; {} without memory for it.
BulkRoom take_buffer_room(std::size_t bytes);
// Gives back what a take handed out (nullptr: nothing).
void give_back_room(void* allocation);

}  // namespace cvx
