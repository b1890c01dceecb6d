// Where the fields lie in the records of the message base and the board file: the
// one description of their layout. The decoders (records.h) read by it, and the
// encoders (record_encoders.h) with which mkbase, the tests and the fuzz targets
// write bases put by it; the records test checks it against bytes laid by hand.
// Words are 16 bits, little-endian.
#pragma once
#include <cstddef>

namespace cvx {

constexpr int msg_info_bytes = 406;
constexpr int msg_idx_entry_bytes = 3;
constexpr int msg_header_bytes = 187;
constexpr int msg_text_block_bytes = 256;
constexpr int board_record_bytes = 128;

// A length-prefixed text field: a count byte at `at`, then `capacity` character bytes.
struct TextField {
  std::size_t at;
  int capacity;
};

// MSGINFO.BBS: one record.
namespace msg_info_layout {
constexpr std::size_t active_counts_at = 6;  // a word per board: its live messages
}

// MSGIDX.BBS: an entry per message, in the base's order.
namespace msg_idx_layout {
constexpr std::size_t number_at = 0;  // word; 0xFFFF: deleted
constexpr std::size_t board_at = 2;   // byte
}  // namespace msg_idx_layout

// MSGHDR.BBS: the record of message n at (n - 1) x msg_header_bytes.
namespace msg_header_layout {
constexpr std::size_t number_at = 0;
constexpr std::size_t prev_reply_at = 2;
constexpr std::size_t next_reply_at = 4;
constexpr std::size_t first_block_at = 8;
constexpr std::size_t block_count_at = 10;
constexpr TextField time_text{27, 5};
constexpr TextField date_text{33, 8};
constexpr TextField to_name{42, 35};
constexpr TextField from_name{78, 35};
constexpr TextField subject{114, 72};
}  // namespace msg_header_layout

// MSGTXT.BBS: blocks, numbered from 0; a message's text is block_count of them from
// its first_block.
namespace msg_text_layout {
constexpr std::size_t length_at = 0;  // byte: text bytes used
constexpr std::size_t text_at = 1;
constexpr int text_capacity = msg_text_block_bytes - 1;
}  // namespace msg_text_layout

// MESSAGES.CV: the record of board n at (n - 1) x board_record_bytes.
namespace board_layout {
constexpr TextField name{0, board_record_bytes - 1};
}

}  // namespace cvx
