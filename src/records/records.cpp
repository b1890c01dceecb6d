/*
 * Turns the fixed-size records of the message base and the board file into structs, and hands out
 * a message's text block by block. The decoders only pick fields from bytes already in memory; the
 * readers fetch those bytes first, and headers and text come from the held copy when there is one.
 * For text, start_message_text comes first, then next_message_text once per block; without a held
 * copy those calls rely on the text file's position staying untouched between them.
 */
#include "records/records.h"

#include <cstring>

#include "platform/operator_text.h"
#include "records/held_records.h"
#include "shell/failure_report.h"
#include "shell/message_base.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

template <int capacity>
void decode_text(const uint8_t* record, TextField layout, PrefixedText<capacity>* field) {
  static_assert(capacity > 0);
  const uint8_t* p = record + layout.at;
  // The count is clamped because a damaged record can claim more than the field has: 200 in a
  // 35-byte field becomes 35. The copy below takes the full capacity whatever the count, so bytes
  // after the text come along too.
  field->count = p[0] > capacity ? static_cast<uint8_t>(capacity) : p[0];
  std::memcpy(field->chars, p + 1, capacity);
}

// A missing file and a short read both give false, so callers need no null check of their own.
bool read_exactly(InFile* file, uint8_t* into, int n) {
  return file && in_read(file, into, static_cast<std::size_t>(n)) == static_cast<std::size_t>(n);
}

}  // namespace

void decode_msg_info(const uint8_t* bytes, MsgInfo* info) {
  const uint8_t* counts = bytes + msg_info_layout::active_counts_at;
  for (int n = 0; n < board_count; ++n) info->active_counts[n] = decode_word(counts + 2 * n);
}

void decode_index_entry(const uint8_t* bytes, MsgIdxEntry* entry) {
  // The cast turns a stored 0xFFFF into -1, the value the board walk tests for a deleted entry.
  entry->number = static_cast<int16_t>(decode_word(bytes + msg_idx_layout::number_at));
  entry->board = bytes[msg_idx_layout::board_at];
}

void decode_header(const uint8_t* bytes, MsgHeader* header) {
  namespace at = msg_header_layout;
  header->number = static_cast<int16_t>(decode_word(bytes + at::number_at));
  header->prev_reply = decode_word(bytes + at::prev_reply_at);
  header->next_reply = decode_word(bytes + at::next_reply_at);
  header->first_block = decode_word(bytes + at::first_block_at);
  header->block_count = decode_word(bytes + at::block_count_at);
  decode_text(bytes, at::time_text, &header->time_text);
  decode_text(bytes, at::date_text, &header->date_text);
  decode_text(bytes, at::to_name, &header->to_name);
  decode_text(bytes, at::from_name, &header->from_name);
  decode_text(bytes, at::subject, &header->subject);
}

void decode_board_record(const uint8_t* bytes, BoardRecord* board) {
  decode_text(bytes, board_layout::name, &board->name);
}

// There is no seek: the record is taken from wherever the stream stands, so the file has to be at
// its start.
int read_msg_info(MsgInfo* info) {
  uint8_t bytes[msg_info_bytes];
  if (!read_exactly(message_base().info_file, bytes, msg_info_bytes)) return -1;
  decode_msg_info(bytes, info);
  return 0;
}

int board_record_count() {
  InFile* file = message_base().board_file;
  int64_t size = file ? in_size(file) : -1;
  if (size < 0) return -1;
  // Division drops a partial record at the end: 300 bytes count as 2 records.
  int64_t records = size / board_record_bytes;
  return records > board_count ? board_count : static_cast<int>(records);
}

void read_board_record(int board, BoardRecord* record) {
  uint8_t bytes[board_record_bytes];
  InFile* file = message_base().board_file;
  if (file && in_seek(file, static_cast<int64_t>(board - 1) * board_record_bytes) == 0 &&
      read_exactly(file, bytes, board_record_bytes)) {
    decode_board_record(bytes, record);
    return;
  }
  // Nothing of a short record is used: the board goes out without its name. A read
  // that failed says nothing about what the file holds, so it is told; the export
  // goes on as for a short record.
  std::memset(record, 0, sizeof *record);
  if (file && file->where.error != 0) {
    std::string line =
        short_file_line(file->where) + "; board " + std::to_string(board) + " is exported without its name";
    tell_operator_error_line(line.c_str());
  }
}

int read_header(int16_t number, MsgHeader* header) {
  InFile* file = message_base().header_file;
  // Computed in 32 bits as on the PC; number 0 and below land before the file.
  int32_t position = (static_cast<int32_t>(number) - 1) * msg_header_bytes;
  // The held copy is asked first and leaves the file's position alone; a header that is not held
  // costs a seek and a read, with number 2 at byte 187.
  if (const uint8_t* held = held_header(number)) {
    decode_header(held, header);
    return 0;
  }
  if (!file || position < 0 || in_seek(file, position) != 0) return -1;
  uint8_t bytes[msg_header_bytes];
  if (!read_exactly(file, bytes, msg_header_bytes)) return -1;
  decode_header(bytes, header);
  return 0;
}

// Takes the single word straight from a held record, which spares decoding the five text fields;
// otherwise the whole header is read for it. On failure the link is left unset.
int read_reply_link(int16_t number, uint16_t* link) {
  if (const uint8_t* held = held_header(number)) {
    *link = decode_word(held + msg_header_layout::prev_reply_at);
    return 0;
  }
  MsgHeader header;
  if (read_header(number, &header) != 0) return -1;
  *link = header.prev_reply;
  return 0;
}

int64_t text_block_position(uint16_t block) { return int64_t{block} * msg_text_block_bytes; }

bool text_blocks_fit(const MsgHeader& header, int64_t text_file_bytes) {
  if (header.block_count == 0) return true;  // nothing is read
  // Summed in 64 bits so that large 16-bit values cannot wrap. First block 10 with 3 blocks needs
  // a file of at least 13 x 256 = 3328 bytes.
  return text_block_position(header.first_block) + int64_t{header.block_count} * msg_text_block_bytes <=
         text_file_bytes;
}

void seek_text(uint16_t first_block) {
  if (message_base().text_file) in_seek(message_base().text_file, text_block_position(first_block));
}

void expect_text_blocks(uint16_t count) {
  if (message_base().text_file) in_expect(message_base().text_file, std::size_t{count} * msg_text_block_bytes);
}

// Reads at the current position and moves on by one block, so successive calls give successive
// blocks after one seek_text.
int read_text_block(MsgTextBlock* block) {
  uint8_t bytes[msg_text_block_bytes];
  if (!read_exactly(message_base().text_file, bytes, msg_text_block_bytes)) return -1;
  block->length = bytes[msg_text_layout::length_at];
  std::memcpy(block->text, bytes + msg_text_layout::text_at, sizeof block->text);
  return 0;
}

void start_message_text(const MsgHeader& header, MessageText* text) {
  text->left = header.block_count;
  text->held = held_text_blocks(header.first_block, header.block_count);
  // With the text held the file is neither moved nor read; otherwise it must be placed at the
  // first block before next_message_text reads on from there.
  if (text->held) return;
  seek_text(header.first_block);
  expect_text_blocks(header.block_count);
}

int next_message_text(MessageText* text, const uint8_t** bytes, int* length) {
  // Counted down before the read, so a failed block is used up as well. The caller has to see that
  // blocks are left before calling.
  --text->left;
  if (const uint8_t* held = text->held) {
    text->held += msg_text_block_bytes;
    *bytes = held + msg_text_layout::text_at;
    *length = held[msg_text_layout::length_at];
    return 0;
  }
  // The bytes handed out here lie in text->block and last only until the next call overwrites
  // them, while held text is pointed to in place.
  if (read_text_block(&text->block) != 0) return -1;
  *bytes = text->block.text;
  *length = text->block.length;
  return 0;
}

void show_read_error(const char* text, const InFile* file) {
  // Without a file there is no place or error to describe, so the text itself serves as the second
  // argument.
  show_error_box(text, file ? short_file_line(file->where) : std::string(text));
}

}  // namespace cvx
