// The parts of the header and text files a run holds in memory: read at the start
// with a few large reads when the export's selection pays for it, and served from
// there; a record that is not held is read from the file as it is when its turn comes.
#pragma once
#include <cstdint>

namespace cvx {

// When this many messages are to be exported, reads the part of the header and text
// files that message numbers and block numbers can reach into memory, each file with
// a few large reads, if that costs less than the positioned reads it saves. Without
// memory for it nothing is held and the reads stay as they were.
void hold_records(unsigned long expected_messages, int16_t first_number, int16_t last_number);
// The same for the header file alone, for a reader of headers that reads no text.
void hold_header_records(unsigned long expected_messages, int16_t first_number, int16_t last_number);
// The header record of this number when it is held, else nullptr.
const uint8_t* held_header(int32_t number);
// The message's text blocks when they are all held, else nullptr.
const uint8_t* held_text_blocks(uint16_t first_block, uint16_t block_count);

}  // namespace cvx
