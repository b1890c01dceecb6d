#include "records/held_records.h"

#include "records/records.h"
#include "shell/message_base.h"

namespace cvx {
namespace {

// Message numbers are 1 to 32767; a text read starts at block 65535 at the most and
// takes 65535 blocks at the most.
constexpr int highest_message_number = 32767;
constexpr std::size_t reachable_text_bytes = (65535u + 65535u) * msg_text_block_bytes;
// A positioned read of a record costs about as much as reading this many bytes more
// in one large read (measured in bench/).
constexpr std::size_t bytes_per_read_saved = 4096;

// Holds [offset, offset + bytes) of the file, clipped to its size, when reading that
// costs less than the reads it saves.
void hold_if_it_pays(InFile* file, int64_t offset, std::size_t bytes, unsigned long expected_reads) {
  if (!file || bytes == 0 || expected_reads == 0) return;
  int64_t size = in_size(file);
  if (size <= offset) return;
  if (static_cast<uint64_t>(size - offset) < bytes) bytes = static_cast<std::size_t>(size - offset);
  if (expected_reads < bytes / bytes_per_read_saved) return;
  in_hold(file, offset, bytes);
}

}  // namespace

void hold_header_records(unsigned long expected_messages, int16_t first_number, int16_t last_number) {
  // Only the numbers the range lets through are ever read.
  int lowest = first_number > 0 ? first_number : 1;
  int highest = last_number > 0 ? last_number : last_number < 0 ? 0 : highest_message_number;
  if (highest >= lowest) {
    hold_if_it_pays(message_base().header_file, static_cast<int64_t>(lowest - 1) * msg_header_bytes,
                    static_cast<std::size_t>(highest - lowest + 1) * msg_header_bytes, expected_messages);
  }
}

void hold_records(unsigned long expected_messages, int16_t first_number, int16_t last_number) {
  hold_header_records(expected_messages, first_number, last_number);
  hold_if_it_pays(message_base().text_file, 0, reachable_text_bytes, expected_messages);
}

const uint8_t* held_header(int32_t number) {
  InFile* file = message_base().header_file;
  if (!file || number < 1) return nullptr;
  return in_held(file, (number - 1) * msg_header_bytes, msg_header_bytes);
}

const uint8_t* held_text_blocks(uint16_t first_block, uint16_t block_count) {
  InFile* file = message_base().text_file;
  if (!file) return nullptr;
  return in_held(file, text_block_position(first_block), std::size_t{block_count} * msg_text_block_bytes);
}

}  // namespace cvx
