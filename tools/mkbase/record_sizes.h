// The sizes of the BBS records mkbase writes, from the program's own layouts.
#pragma once

#include <cstddef>

#include "platform/base_limits.h"
#include "records/record_layout.h"
#include "shell/config_record.h"

namespace mkbase {

constexpr int board_total = cvx::board_count;
constexpr std::size_t config_bytes = cvx::config_layout::bytes;
constexpr std::size_t header_bytes = cvx::msg_header_bytes;
constexpr std::size_t block_bytes = cvx::msg_text_block_bytes;
constexpr std::size_t block_text = cvx::msg_text_layout::text_capacity;
constexpr std::size_t board_bytes = cvx::board_record_bytes;
constexpr std::size_t info_bytes = cvx::msg_info_bytes;

}  // namespace mkbase
