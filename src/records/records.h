// The records of the BBS message base and its board file, decoded from their bytes
// (little-endian), and the reads that locate and fetch them from the open files of
// message_base().
#pragma once
#include <cstdint>
#include <cstring>

#include "files/in_file.h"
#include "platform/base_limits.h"
#include "records/record_layout.h"

namespace cvx {

// A length-prefixed field: a count byte and `capacity` character bytes. A count above
// the capacity is cut to it when the record is decoded.
template <int capacity>
struct PrefixedText {
  uint8_t count;
  char chars[capacity];
};

// The field's text: up to the count or the first NUL, whichever comes first. Inline:
// every field of every message exported is measured.
inline int field_length(int count, const char* chars) {
  const void* nul = std::memchr(chars, 0, static_cast<std::size_t>(count));
  return nul ? static_cast<int>(static_cast<const char*>(nul) - chars) : count;
}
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
// Little-endian.
inline uint16_t decode_word(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
void decode_msg_info(const uint8_t* bytes, MsgInfo* info);
void decode_index_entry(const uint8_t* bytes, MsgIdxEntry* entry);
void decode_header(const uint8_t* bytes, MsgHeader* header);
void decode_board_record(const uint8_t* bytes, BoardRecord* board);

// 0, or -1 when fewer than 406 bytes could be read from the current position.
int read_msg_info(MsgInfo* info);
// Board n's record; a record that cannot be read whole gives an empty name.
void read_board_record(int board, BoardRecord* record);
// The number of whole board records in the board file; -1 when its size cannot be told.
int board_record_count();
// The record at (number - 1) x 187; -1 when it cannot be read whole (number 0 and below included).
int read_header(int16_t number, MsgHeader* header);
// The header's previous-reply link alone, read where read_header reads it; -1 when
// it cannot be read.
int read_reply_link(int16_t number, uint16_t* link);
// Where block n of MSGTXT.BBS lies.
int64_t text_block_position(uint16_t block);
// Whether a MSGTXT.BBS of this many bytes holds every block of the message's text
// whole, as its reads need: a range past the end is found without reading it.
bool text_blocks_fit(const MsgHeader& header, int64_t text_file_bytes);
void seek_text(uint16_t first_block);
// After seek_text: this many blocks will be read, so no more than that is fetched.
void expect_text_blocks(uint16_t count);
// The next block from where seek_text left; -1 when fewer than 256 bytes could be read.
int read_text_block(MsgTextBlock* block);
// The error box of a record that could not be read whole (text, e.g. "Unexpected End Of
// MSGHDR File"), its line naming the file and why; with no file, the text itself.
void show_read_error(const char* text, const InFile* file);

// A message's text blocks one after another: from the held copy when it has every
// one of them, else read from the file. The one place that decides.
struct MessageText {
  const uint8_t* held;  // the next block in the copy; nullptr: from the file
  uint16_t left;        // blocks still to come
  MsgTextBlock block;   // the last block read from the file
};
void start_message_text(const MsgHeader& header, MessageText* text);
// The next block's used bytes; 0, or -1 when it cannot be read whole. false from
// more_message_text once all blocks came.
int next_message_text(MessageText* text, const uint8_t** bytes, int* length);
inline bool more_message_text(const MessageText& text) { return text.left != 0; }

}  // namespace cvx
