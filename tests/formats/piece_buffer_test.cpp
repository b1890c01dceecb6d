/*
 * Checks that a PieceBuffer lent a caller's room builds its text there while it fits, keeps every
 * byte when it outgrows the room, and leaves the room on clear.
 */
#include "formats/piece_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvx {
namespace {

std::string text_of(const PieceBuffer& piece) { return std::string(piece.data(), piece.used); }

// Pieces of every short length and some long ones, as a header and a body make them.
std::string appended(PieceBuffer* piece, std::size_t total) {
  std::string expected;
  // Lengths go 0, 7, 14, 21, 28, 35, 1 and so on; 41 is prime, so a long run meets each length
  // from 0 to 40.
  for (std::size_t n = 0; expected.size() < total; n = (n + 7) % 41) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>('a' + (expected.size() + i) % 26);
    piece->append(bytes.data(), bytes.size());
    expected += bytes;
  }
  return expected;
}

TEST(PieceBuffer, APieceMadeInLentRoomStaysThereUntilItOutgrowsIt) {
  for (std::size_t own : {std::size_t{16}, std::size_t{4096}}) {
    for (std::size_t lent : {std::size_t{64}, std::size_t{1000}, std::size_t{3000}}) {
      for (std::size_t total : {std::size_t{10}, lent - 1, lent + 1, 3 * lent, 5000 + own}) {
        PieceBuffer piece(own);
        std::vector<char> room(lent, '\0');
        piece.borrow(room.data(), room.size());
        std::string expected = appended(&piece, total);
        ASSERT_EQ(text_of(piece), expected) << own << " " << lent << " " << total;
        // The total asked for is only a minimum, so the real size decides: 63 gives 0+7+14+21+28 =
        // 70 bytes, which outgrows a room of 64.
        EXPECT_EQ(piece.made_in(room.data()), expected.size() <= lent) << own << " " << lent << " " << total;
        if (piece.made_in(room.data())) {
          EXPECT_EQ(std::string(room.data(), expected.size()), expected);
        }
        // Cleared, it is in its own memory again.
        piece.clear();
        piece.append("xyz", 3);
        EXPECT_FALSE(piece.made_in(room.data()));
        EXPECT_EQ(text_of(piece), "xyz");
      }
    }
  }
}

}  // namespace
}  // namespace cvx
