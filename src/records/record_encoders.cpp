/*
 * Builds message base records in memory, field by field, at the offsets record_layout.h gives.
 * Words go through put_word and length-prefixed texts through put_text_field, so byte order and
 * cutting are settled in one place each. Nothing here checks the size of the buffer, which must
 * hold the whole record.
 */
#include "records/record_encoders.h"

#include <cstring>

namespace cvx {

// Shifts rather than a copy keep the low byte first whatever the host's byte order: 0x1234 is
// stored as 34 12.
void put_word(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

// A given count is stored even when it disagrees with the text, so a record with a false length
// can be made: count 200 with "abc" stores 200 and three characters. Bytes of the field after the
// text keep what they held.
void put_text_field(uint8_t* record, TextField field, FieldText text) {
  std::size_t n = text.text.size() < static_cast<std::size_t>(field.capacity)
                      ? text.text.size()
                      : static_cast<std::size_t>(field.capacity);
  record[field.at] = static_cast<uint8_t>(text.count >= 0 ? text.count : static_cast<int>(n));
  if (n > 0) std::memcpy(record + field.at + 1, text.text.data(), n);  // an empty text may have no data
}

void encode_msg_info(const uint16_t (&active_counts)[board_count], uint8_t* bytes) {
  for (int n = 0; n < board_count; ++n) put_word(bytes + msg_info_layout::active_counts_at + 2 * n, active_counts[n]);
}

void encode_index_entry(uint16_t number, uint8_t board, uint8_t* bytes) {
  put_word(bytes + msg_idx_layout::number_at, number);
  bytes[msg_idx_layout::board_at] = board;
}

void encode_header(const HeaderFields& fields, uint8_t* bytes) {
  namespace at = msg_header_layout;
  put_word(bytes + at::number_at, fields.number);
  put_word(bytes + at::prev_reply_at, fields.prev_reply);
  put_word(bytes + at::next_reply_at, fields.next_reply);
  put_word(bytes + at::first_block_at, fields.first_block);
  put_word(bytes + at::block_count_at, fields.block_count);
  put_text_field(bytes, at::time_text, fields.time_text);
  put_text_field(bytes, at::date_text, fields.date_text);
  put_text_field(bytes, at::to_name, fields.to_name);
  put_text_field(bytes, at::from_name, fields.from_name);
  put_text_field(bytes, at::subject, fields.subject);
}

// Text beyond the capacity is dropped, not carried into a next block: 300 bytes give a length byte
// of 255 and the first 255 characters.
void encode_text_block(std::string_view text, uint8_t* bytes) {
  std::size_t n = text.size() < msg_text_layout::text_capacity ? text.size() : msg_text_layout::text_capacity;
  bytes[msg_text_layout::length_at] = static_cast<uint8_t>(n);
  std::memcpy(bytes + msg_text_layout::text_at, text.data(), n);
}

void encode_board_record(FieldText name, uint8_t* bytes) { put_text_field(bytes, board_layout::name, name); }

}  // namespace cvx
