/*
 * Checks how room for large copies and file buffers is handed out: rooms do not overlap, returned
 * space is used again, and a failed allocation gives either another room or null. Each test takes
 * a room, uses its bytes pointer, and returns it through the separate allocation member.
 */
#include "platform/bulk_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/pc.h"
#include "support/fresh_pc.h"

namespace cvx {
namespace {

using BulkMemoryTest = test::FreshPcTest;

constexpr std::size_t kib = 1024;

bool all_bytes_are(const unsigned char* bytes, std::size_t n, unsigned char value) {
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != value) return false;
  }
  return true;
}

TEST_F(BulkMemoryTest, CopiesAndBuffersOfEverySizeKeepTheirOwnBytes) {
  // A copy too small to make the shared page, one that makes it, one beside it, one
  // with huge pages of its own; a buffer beside the copies, one too large for the room
  // left there.
  const std::size_t copy_sizes[] = {10 * kib, 300 * kib, 500 * kib + 3, 3000 * kib};
  const std::size_t buffer_sizes[] = {256 * kib, 900 * kib};
  std::vector<BulkRoom> rooms;
  std::vector<std::size_t> sizes;
  for (std::size_t n : copy_sizes) {
    rooms.push_back(take_copy_room(n));
    sizes.push_back(n);
  }
  for (std::size_t n : buffer_sizes) {
    rooms.push_back(take_buffer_room(n));
    sizes.push_back(n);
  }
  // All rooms are filled before one is checked, so an overlap shows as an earlier room holding a
  // later one's value. The values run from 1 to 6, never the zero of fresh memory.
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    ASSERT_NE(rooms[i].bytes, nullptr) << i;
    std::memset(rooms[i].bytes, static_cast<int>(i + 1), sizes[i]);
  }
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    EXPECT_TRUE(all_bytes_are(rooms[i].bytes, sizes[i], static_cast<unsigned char>(i + 1))) << i;
  }
  for (const BulkRoom& room : rooms) give_back_room(room.allocation);
}

TEST_F(BulkMemoryTest, ABoardFileAfterAnotherTakesTheSameRoomBesideTheCopies) {
  BulkRoom copy = take_copy_room(400 * kib);
  ASSERT_NE(copy.bytes, nullptr);
  BulkRoom first = take_buffer_room(256 * kib);
  give_back_room(first.allocation);
  // The copy stays taken throughout, so the shared page remains in use while 199 buffers come and
  // go; only the first buffer's address is compared.
  for (int board = 2; board <= 200; ++board) {
    BulkRoom next = take_buffer_room(256 * kib);
    EXPECT_EQ(next.bytes, first.bytes) << board;
    give_back_room(next.allocation);
  }
  give_back_room(copy.allocation);
}

TEST_F(BulkMemoryTest, WithoutMemoryForItsPagesARoomComesFromTheHeapOrNotAtAll) {
  // The first allocation fails: the shared page, or a large copy's own pages.
  struct Case {
    bool copy;
    std::size_t bytes;
    bool had;
  };
  // Only the 300 KiB copy still gets a room after the failure; the 3000 KiB copy and the 256 KiB
  // buffer get null.
  const Case cases[] = {{true, 300 * kib, true}, {true, 3000 * kib, false}, {false, 256 * kib, false}};
  for (const Case& c : cases) {
    fail_allocation_number(1);
    BulkRoom room = c.copy ? take_copy_room(c.bytes) : take_buffer_room(c.bytes);
    // Switched off before the check, because a failing ASSERT leaves the test at once and would
    // skip it.
    fail_allocation_number(0);
    ASSERT_EQ(room.bytes != nullptr, c.had) << c.bytes;
    if (room.bytes) std::memset(room.bytes, 7, c.bytes);
    give_back_room(room.allocation);
  }
}

TEST_F(BulkMemoryTest, TheSharedPageIsMadeAgainOnceAllOfItWasGivenBack) {
  for (int run = 0; run < 3; ++run) {
    BulkRoom copy = take_copy_room(200 * kib);
    BulkRoom buffer = take_buffer_room(256 * kib);
    ASSERT_NE(copy.bytes, nullptr);
    ASSERT_NE(buffer.bytes, nullptr);
    // The buffer begins exactly where the copy ends, 204800 bytes on, so both lie in one stretch
    // of memory.
    EXPECT_EQ(buffer.bytes, copy.bytes + 200 * kib) << run;
    give_back_room(copy.allocation);  // in either order
    give_back_room(buffer.allocation);
  }
}

}  // namespace
}  // namespace cvx
