// Records as bytes: the other direction of the decoders in records.h, for the tools
// and tests that write message bases. Each writes the fields of one record into
// `bytes`, a record of its size that the caller has cleared (or filled as it likes:
// only the fields are written).
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/base_limits.h"
#include "records/record_layout.h"

namespace cvx {

// A text for a length-prefixed field: the count byte is `count`, or the length of
// the text cut to the field's capacity when count is -1. The text is cut to the
// capacity.
struct FieldText {
  std::string_view text;
  int count = -1;
};

void put_word(uint8_t* at, uint16_t value);
void put_text_field(uint8_t* record, TextField field, FieldText text);

struct HeaderFields {
  uint16_t number = 0;
  uint16_t prev_reply = 0;
  uint16_t next_reply = 0;
  uint16_t first_block = 0;
  uint16_t block_count = 0;
  FieldText time_text, date_text, to_name, from_name, subject;
};

void encode_msg_info(const uint16_t (&active_counts)[board_count], uint8_t* bytes);
void encode_index_entry(uint16_t number, uint8_t board, uint8_t* bytes);
void encode_header(const HeaderFields& fields, uint8_t* bytes);
// The length byte and the text, at most text_capacity bytes of it.
void encode_text_block(std::string_view text, uint8_t* bytes);
void encode_board_record(FieldText name, uint8_t* bytes);

}  // namespace cvx
