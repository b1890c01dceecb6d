#include "export/records.h"

#include <cstring>

#include "shell/message_base.h"

namespace cvx {
namespace {

constexpr std::size_t index_buffer_bytes = 32768 * msg_idx_entry_bytes;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

template <int capacity>
void decode_text(const uint8_t* record, TextField layout, PrefixedText<capacity>* field) {
  static_assert(capacity > 0);
  const uint8_t* p = record + layout.at;
  // A count beyond the field is cut to its capacity, so 40 in a field of 35 becomes 35 and later
  // reads by count stay inside chars.
  field->count = p[0] > capacity ? static_cast<uint8_t>(capacity) : p[0];
  // The whole field is copied, whatever the count, so bytes after the text come along too.
  std::memcpy(field->chars, p + 1, capacity);
}

// A file that is not open and a read that ends early are the same failure to the callers.
bool read_exactly(InFile* file, uint8_t* into, int n) {
  return file && in_read(file, into, static_cast<std::size_t>(n)) == static_cast<std::size_t>(n);
}

}  // namespace

// The text ends at the first NUL or at the count, whichever comes first: a count of 8 over "ab",
// NUL and more gives 2.
int field_length(int count, const char* chars) {
  const void* nul = std::memchr(chars, 0, static_cast<std::size_t>(count));
  return nul ? static_cast<int>(static_cast<const char*>(nul) - chars) : count;
}

void decode_msg_info(const uint8_t* bytes, MsgInfo* info) {
  const uint8_t* counts = bytes + msg_info_layout::active_counts_at;
  for (int n = 0; n < board_count; ++n) info->active_counts[n] = get16(counts + 2 * n);
}

void decode_index_entry(const uint8_t* bytes, MsgIdxEntry* entry) {
  entry->number = static_cast<int16_t>(get16(bytes + msg_idx_layout::number_at));
  entry->board = bytes[msg_idx_layout::board_at];
}

void decode_header(const uint8_t* bytes, MsgHeader* header) {
  namespace at = msg_header_layout;
  header->number = static_cast<int16_t>(get16(bytes + at::number_at));
  header->prev_reply = get16(bytes + at::prev_reply_at);
  header->next_reply = get16(bytes + at::next_reply_at);
  header->first_block = get16(bytes + at::first_block_at);
  header->block_count = get16(bytes + at::block_count_at);
  decode_text(bytes, at::time_text, &header->time_text);
  decode_text(bytes, at::date_text, &header->date_text);
  decode_text(bytes, at::to_name, &header->to_name);
  decode_text(bytes, at::from_name, &header->from_name);
  decode_text(bytes, at::subject, &header->subject);
}

void decode_board_record(const uint8_t* bytes, BoardRecord* board) {
  decode_text(bytes, board_layout::name, &board->name);
}

int read_msg_info(MsgInfo* info) {
  uint8_t bytes[msg_info_bytes];
  if (!read_exactly(message_base().info_file, bytes, msg_info_bytes)) return -1;
  decode_msg_info(bytes, info);
  return 0;
}

void read_board_record(int board, BoardRecord* record) {
  uint8_t bytes[board_record_bytes];
  InFile* file = message_base().board_file;
  if (file && in_seek(file, static_cast<int64_t>(board - 1) * board_record_bytes) == 0 &&
      read_exactly(file, bytes, board_record_bytes)) {
    decode_board_record(bytes, record);
    return;
  }
  // Nothing of a short record is used.
  std::memset(record, 0, sizeof *record);
}

void rewind_index() {
  if (message_base().index_file) in_rewind(message_base().index_file);
}

int read_index_entry(MsgIdxEntry* entry) {
  uint8_t bytes[msg_idx_entry_bytes];
  if (!read_exactly(message_base().index_file, bytes, msg_idx_entry_bytes)) return -1;
  decode_index_entry(bytes, entry);
  return 0;
}

int read_board_entry(int board, MsgIdxEntry* entry) {
  InFile* file = message_base().index_file;
  if (!file) return -1;
  const uint8_t board_byte = static_cast<uint8_t>(board);
  for (;;) {
    // Whole entries straight from the buffer: memchr looks for the board's byte and a
    // find that is not an entry's board byte (but part of a number) is passed over.
    // An entry that straddles the buffer's end, or an empty buffer, goes through the
    // ordinary read, which refills it.
    std::size_t available = 0;
    const uint8_t* bytes = in_buffered(file, &available);
    std::size_t whole = available - available % msg_idx_entry_bytes;
    std::size_t at = 0;  // always the start of an entry
    constexpr std::size_t board_at = msg_idx_layout::board_at;
    if (board >= 0 && board <= 0xFF) {
      while (at < whole) {
        const void* found = std::memchr(bytes + at + board_at, board_byte, whole - at - board_at);
        if (!found) {
          at = whole;
          break;
        }
        std::size_t offset = static_cast<std::size_t>(static_cast<const uint8_t*>(found) - bytes);
        at = offset - offset % msg_idx_entry_bytes;
        if (offset % msg_idx_entry_bytes != board_at) continue;  // a byte of the entry's number
        decode_index_entry(bytes + at, entry);
        if (entry->number != -1) {
          in_skip(file, at + msg_idx_entry_bytes);
          return 0;
        }
        at += msg_idx_entry_bytes;  // deleted
      }
    }
    in_skip(file, at);
    if (read_index_entry(entry) != 0) return -1;
    if (entry->number != -1 && entry->board == board) return 0;
  }
}

void set_record_buffers() {
  const MessageBaseFiles& files = message_base();
  // Each board's pass reads the whole index again; a buffer that holds a full index of
  // 32767 entries makes that pass one read instead of 128. Headers and text blocks are
  // read where the index points, so their buffers stay small.
  if (files.index_file) in_set_buffer(files.index_file, index_buffer_bytes);
}

int read_header(int16_t number, MsgHeader* header) {
  InFile* file = message_base().header_file;
  // Computed in 32 bits as on the PC; number 0 and below land before the file.
  int32_t position = (static_cast<int32_t>(number) - 1) * msg_header_bytes;
  if (!file || position < 0 || in_seek(file, position) != 0) return -1;
  uint8_t bytes[msg_header_bytes];
  if (!read_exactly(file, bytes, msg_header_bytes)) return -1;
  decode_header(bytes, header);
  return 0;
}

void seek_text(uint16_t first_block) {
  if (message_base().text_file) in_seek(message_base().text_file, static_cast<int64_t>(first_block) << 8);
}

void expect_text_blocks(uint16_t count) {
  // Tells the file how many bytes the coming reads will take: 4 blocks make 1024.
  if (message_base().text_file) in_expect(message_base().text_file, std::size_t{count} * msg_text_block_bytes);
}

int read_text_block(MsgTextBlock* block) {
  uint8_t bytes[msg_text_block_bytes];
  if (!read_exactly(message_base().text_file, bytes, msg_text_block_bytes)) return -1;
  block->length = bytes[msg_text_layout::length_at];
  std::memcpy(block->text, bytes + msg_text_layout::text_at, sizeof block->text);
  return 0;
}

}  // namespace cvx
