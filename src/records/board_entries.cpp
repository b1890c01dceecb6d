#include "records/board_entries.h"

#include <algorithm>
#include <cstring>

#include "records/held_records.h"
#include "shell/message_base.h"

namespace cvx {
namespace {

// Every entry a message number can have, and as many deleted ones: a base that has
// reached the last number and deleted as many again still fits.
constexpr std::size_t index_buffer_entries = 65536;
constexpr std::size_t index_buffer_bytes = index_buffer_entries * msg_idx_entry_bytes;
constexpr int all_boards = -1;

// The live entries among the whole ones buffered, in index order by board: a board's
// pass takes its entries from there without looking at the others, and knows the
// ones coming next before they are read (prefetch_upcoming_records). A buffer that
// holds the whole index (up to 65,536 entries) serves every board's pass, so all
// boards are sorted in one go; a buffer of part of a longer index serves one pass
// and is searched for that board alone. It holds while the buffer keeps the bytes it
// was made from.
struct BufferedEntries {
  const InFile* file = nullptr;
  std::size_t fill = 0;                     // in_fills() when it was made
  const uint8_t* bytes = nullptr;           // the entries, from an entry's start
  int64_t start = 0;                        // the stream's position at bytes[0]
  std::size_t whole = 0;                    // bytes of whole entries there
  int board = all_boards;                   // the board they were searched for
  uint16_t by_board[index_buffer_entries];  // entry numbers in `bytes`
  uint32_t first_of[257];                   // board b's: by_board[first_of[b] .. first_of[b + 1])
} buffered;

// Where the pass of one board stands among them.
struct BoardCursor {
  int board = -1;
  std::size_t next = 0;  // in by_board
  int64_t tell = -1;     // the stream's position after the entry last taken
} cursor;

bool is_live(const uint8_t* entry) {
  MsgIdxEntry e;
  decode_index_entry(entry, &e);
  return e.number != -1;
}

// Every board's live entries by counting them first, then placing each.
void sort_all_boards(BufferedEntries* b) {
  uint32_t count[256] = {};
  std::size_t n = b->whole / msg_idx_entry_bytes;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* entry = b->bytes + i * msg_idx_entry_bytes;
    if (is_live(entry)) ++count[entry[msg_idx_layout::board_at]];
  }
  b->first_of[0] = 0;
  for (int board = 0; board < 256; ++board) b->first_of[board + 1] = b->first_of[board] + count[board];
  uint32_t place[256];
  std::memcpy(place, b->first_of, sizeof place);
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t* entry = b->bytes + i * msg_idx_entry_bytes;
    if (is_live(entry)) b->by_board[place[entry[msg_idx_layout::board_at]]++] = static_cast<uint16_t>(i);
  }
}

// One board's live entries: memchr looks for the board's byte and a find that is not
// an entry's board byte (but part of a number) is passed over.
void search_one_board(BufferedEntries* b, int board) {
  std::memset(b->first_of, 0, sizeof b->first_of);
  if (board < 0 || board > 0xFF) return;
  const uint8_t board_byte = static_cast<uint8_t>(board);
  constexpr std::size_t board_at = msg_idx_layout::board_at;
  uint32_t found = 0;
  std::size_t at = 0;  // always the start of an entry
  while (at < b->whole) {
    const void* hit = std::memchr(b->bytes + at + board_at, board_byte, b->whole - at - board_at);
    if (!hit) break;
    std::size_t offset = static_cast<std::size_t>(static_cast<const uint8_t*>(hit) - b->bytes);
    at = offset - offset % msg_idx_entry_bytes;
    if (offset % msg_idx_entry_bytes != board_at) continue;  // a byte of the entry's number
    if (is_live(b->bytes + at)) b->by_board[found++] = static_cast<uint16_t>(at / msg_idx_entry_bytes);
    at += msg_idx_entry_bytes;  // taken, or deleted
  }
  for (int later = board + 1; later <= 256; ++later) b->first_of[later] = found;
}

// Whether the buffer still holds, from the stream's position on, the entries `b` was
// made from, and they were made for this board.
bool still_buffered(const InFile* file, int board, const uint8_t* bytes, std::size_t available, int64_t position) {
  const BufferedEntries& b = buffered;
  if (b.file != file || b.fill != in_fills(file) || (b.board != all_boards && b.board != board)) return false;
  int64_t into = position - b.start;
  return into >= 0 && static_cast<std::size_t>(into) <= b.whole && into % msg_idx_entry_bytes == 0 &&
         bytes == b.bytes + into && available >= b.whole - static_cast<std::size_t>(into);
}

// The cursor for this board at the stream's position, over the entries buffered from
// there on (sorted or searched first, when the buffer holds others).
void place_cursor(InFile* file, int board) {
  BufferedEntries& b = buffered;
  std::size_t available = 0;
  const uint8_t* bytes = in_buffered(file, &available);
  int64_t position = in_tell(file);
  if (!still_buffered(file, board, bytes, available, position)) {
    b.file = file;
    b.fill = in_fills(file);
    b.bytes = bytes;
    b.start = position;
    b.whole = std::min(available - available % msg_idx_entry_bytes, index_buffer_bytes);
    // Sorting pays when every pass will use the same buffer: it holds all the index.
    b.board = position == 0 && static_cast<int64_t>(available) == in_size(file) ? all_boards : board;
    if (b.board == all_boards) sort_all_boards(&b);
    else search_one_board(&b, board);
  }
  cursor.board = board;
  cursor.tell = position;
  cursor.next = 0;
  if (board < 0 || board > 0xFF) return;
  const uint16_t* first = b.by_board + b.first_of[board];
  const uint16_t* end = b.by_board + b.first_of[board + 1];
  auto from = static_cast<uint16_t>((position - b.start) / msg_idx_entry_bytes);
  cursor.next = static_cast<std::size_t>(std::lower_bound(first, end, from) - b.by_board);
}

// The by_board index of the board's k-th entry from the cursor on, or -1.
long upcoming(std::size_t k) {
  if (cursor.board < 0 || cursor.board > 0xFF) return -1;
  std::size_t at = cursor.next + k;
  return at < buffered.first_of[cursor.board + 1] ? static_cast<long>(at) : -1;
}

int16_t upcoming_number(std::size_t k) {
  long at = upcoming(k);
  if (at < 0) return 0;
  const uint8_t* entry = buffered.bytes + std::size_t{buffered.by_board[at]} * msg_idx_entry_bytes;
  return static_cast<int16_t>(decode_word(entry + msg_idx_layout::number_at));
}

// The held header of the board's k-th entry from the cursor on, or nullptr.
const uint8_t* upcoming_header(std::size_t k) {
  int16_t number = upcoming_number(k);
  return number != 0 ? held_header(number) : nullptr;
}

}  // namespace

void rewind_index() {
  cursor.board = -1;
  if (message_base().index_file) in_rewind(message_base().index_file);
}

int read_index_entry(MsgIdxEntry* entry) {
  uint8_t bytes[msg_idx_entry_bytes];
  InFile* file = message_base().index_file;
  if (!file || in_read(file, bytes, msg_idx_entry_bytes) != msg_idx_entry_bytes) return -1;
  decode_index_entry(bytes, entry);
  return 0;
}

int read_board_entry(int board, MsgIdxEntry* entry) {
  InFile* file = message_base().index_file;
  if (!file) return -1;
  if (cursor.board != board || cursor.tell != in_tell(file)) place_cursor(file, board);
  long next = upcoming(0);
  if (next >= 0) {
    std::size_t at = std::size_t{buffered.by_board[next]} * msg_idx_entry_bytes;
    decode_index_entry(buffered.bytes + at, entry);
    in_skip(file,
            static_cast<std::size_t>(buffered.start + static_cast<int64_t>(at) - in_tell(file)) + msg_idx_entry_bytes);
    ++cursor.next;
    cursor.tell = in_tell(file);
    return 0;
  }
  // None left among the whole entries buffered: past them, and an entry that
  // straddles the buffer's end, or an empty buffer, goes through the ordinary
  // read, which refills it.
  in_skip(file, static_cast<std::size_t>(buffered.start + static_cast<int64_t>(buffered.whole) - in_tell(file)));
  cursor.board = -1;
  if (read_index_entry(entry) != 0) return -1;
  if (entry->number != -1 && entry->board == board) return 0;
  return index_scan_goes_on;
}

int prefetch_upcoming_records() {
  // The entry after next: its header; the next one: its header came in a turn ago,
  // so its text can be asked for now.
  if (const uint8_t* header = upcoming_header(1)) {
    for (int line = 0; line < msg_header_bytes; line += 64) __builtin_prefetch(header + line);
    __builtin_prefetch(header + msg_header_bytes - 1);
  }
  int16_t next = upcoming_number(0);
  if (const uint8_t* header = next != 0 ? held_header(next) : nullptr) {
    // Its text, the first 2 KiB of it (most messages have less).
    uint16_t first_block = decode_word(header + msg_header_layout::first_block_at);
    uint16_t blocks = decode_word(header + msg_header_layout::block_count_at);
    if (blocks > 8) blocks = 8;
    if (const uint8_t* text = held_text_blocks(first_block, blocks)) {
      for (int line = 0; line < blocks * msg_text_block_bytes; line += 64) __builtin_prefetch(text + line);
    }
  }
  return next;
}

void set_index_buffer() {
  // Each board's pass reads the index again; a buffer that holds a full index of
  // 32767 live entries and as many deleted makes that pass one read instead of 256,
  // or none at all while the buffer still holds it.
  if (InFile* index = message_base().index_file) in_set_buffer(index, index_buffer_bytes);
}

}  // namespace cvx
