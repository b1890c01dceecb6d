// The records of the BBS message base and its board file, decoded from their bytes
// (little-endian), and the reads that locate and fetch them from the open files of
// message_base().
#pragma once
#include <cstdint>

#include "export/criteria.h"
#include "export/record_layout.h"

namespace cvx {

// A length-prefixed field: a count byte and `capacity` character bytes. A count above
// the capacity is cut to it when the record is decoded.
template <int capacity>
struct PrefixedText {
  uint8_t count;
  char chars[capacity];
};

// The field's text: up to the count or the first NUL, whichever comes first.
int field_length(int count, const char* chars);
template <int capacity>
int field_length(const PrefixedText<capacity>& field) {
  return field_length(field.count, field.chars);
}

struct MsgInfo {
  uint16_t active_counts[board_count];  // live messages of board n at entry n-1
};

struct MsgIdxEntry {
  int16_t number;  // -1: deleted
  uint8_t board;
};

struct MsgHeader {
  int16_t number;
  uint16_t prev_reply;  // 0: none
  uint16_t next_reply;  // 0: none
  uint16_t first_block;
  uint16_t block_count;
  PrefixedText<msg_header_layout::time_text.capacity> time_text;
  PrefixedText<msg_header_layout::date_text.capacity> date_text;
  PrefixedText<msg_header_layout::to_name.capacity> to_name;
  PrefixedText<msg_header_layout::from_name.capacity> from_name;
  PrefixedText<msg_header_layout::subject.capacity> subject;
};

struct MsgTextBlock {
  uint8_t length;  // text bytes used, 0..255
  uint8_t text[msg_text_layout::text_capacity];
};

struct BoardRecord {
  PrefixedText<board_layout::name.capacity> name;
};

// The same decoding the reads use, from a record's bytes.
void decode_msg_info(const uint8_t* bytes, MsgInfo* info);
void decode_index_entry(const uint8_t* bytes, MsgIdxEntry* entry);
void decode_header(const uint8_t* bytes, MsgHeader* header);
void decode_board_record(const uint8_t* bytes, BoardRecord* board);

// 0, or -1 when fewer than 406 bytes could be read from the current position.
int read_msg_info(MsgInfo* info);
// Board n's record; a record that cannot be read whole gives an empty name.
void read_board_record(int board, BoardRecord* record);
void rewind_index();
// The next entry in order; 0, or -1 when fewer than 3 bytes could be read.
int read_index_entry(MsgIdxEntry* entry);
// read_index_entry until an entry is live and of this board: 0, -1 as soon as a read
// fails, or index_scan_goes_on when a buffer of the index (at most 96 KiB) went by
// without one; the caller looks at the keyboard and calls again. A damaged index can
// be of any size, so a scan is never one long wait.
constexpr int index_scan_goes_on = 1;
int read_board_entry(int board, MsgIdxEntry* entry);
// Brings the held header and text of the board's next entries into the processor's
// cache while the message in hand is written; reads nothing and changes nothing.
void prefetch_upcoming_records();
// Gives the index, header and text files the read buffers the export walks them with.
void set_record_buffers();
// When this many messages are to be exported, reads the part of the header and text
// files that message numbers and block numbers can reach into memory, each file with
// a few large reads, if that costs less than the positioned reads it saves. Records
// held are then served from that copy, everything else is read from the file; without
// memory for it nothing is held and the reads stay as they were.
void hold_records(unsigned long expected_messages, int16_t first_number, int16_t last_number);
// The record at (number - 1) x 187; -1 when it cannot be read whole (number 0 and below included).
int read_header(int16_t number, MsgHeader* header);
// The message's text blocks when they are all held in memory, else nullptr.
const uint8_t* held_text_blocks(uint16_t first_block, uint16_t block_count);
void seek_text(uint16_t first_block);
// After seek_text: this many blocks will be read, so no more than that is fetched.
void expect_text_blocks(uint16_t count);
// The next block from where seek_text left; -1 when fewer than 256 bytes could be read.
int read_text_block(MsgTextBlock* block);

}  // namespace cvx
