// The sizes of the message base that its records and the writers of its messages
// both rely on.
#pragma once

namespace cvx {

// Boards are numbered 1 to 200: the live counts of MSGINFO.BBS hold a word for each.
constexpr int board_count = 200;
// The ancestors of a message, oldest first, that a threading format names.
constexpr int most_ancestors = 10;

}  // namespace cvx
