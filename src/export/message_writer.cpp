#include "export/message_writer.h"

#include <cstring>

namespace cvx {
namespace {

constexpr int separator_length = 79;

struct Separators {
  char double_line[separator_length + 1];
  char single_line[separator_length + 1];
};

constexpr Separators make_separators() {
  Separators s{};
  for (int i = 0; i < separator_length; ++i) {
    s.double_line[i] = static_cast<char>(0xCD);
    s.single_line[i] = static_cast<char>(0xC4);
  }
  s.double_line[separator_length] = '\n';
  s.single_line[separator_length] = '\n';
  return s;
}

constexpr Separators separators = make_separators();

// What a byte is to the body writer outside the two dropping states; all other
// bytes are text.
enum ByteClass : uint8_t { text_byte, cr_byte, kludge_byte, dropped_byte, escape_byte };

constexpr struct ByteTable {
  uint8_t of[256];
  constexpr ByteTable() : of() {
    of[13] = cr_byte;
    of[1] = kludge_byte;
    of[10] = dropped_byte;
    of[141] = dropped_byte;  // soft return
    of[0] = dropped_byte;    // in every state: it neither ends an escape nor is text
    of[27] = escape_byte;
  }
} byte_table;

bool is_ascii_letter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

// The longest block: both separators, the labels, a board name of 127, the fields at
// their capacities and numbers of up to six characters.
constexpr std::size_t header_block_room = 1024;

struct Appender {
  char* at;
  void bytes(const char* from, std::size_t n) {
    std::memcpy(at, from, n);
    at += n;
  }
  template <std::size_t n>
  void text(const char (&literal)[n]) {
    bytes(literal, n - 1);
  }
  void field(int length, const char* chars) { bytes(chars, static_cast<std::size_t>(length)); }
  // As %d or %u would write it.
  void number(long value) {
    char digits[24];
    char* d = digits + sizeof digits;
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      *--d = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--d = '-';
    bytes(d, static_cast<std::size_t>(digits + sizeof digits - d));
  }
};

// The pending line and its line end, in one write; `line` has room past 80.
void write_pending_line(OutFile* out, BodyState* s) {
  s->line[s->line_length] = '\n';
  out_write(out, s->line, s->line_length + 1u);
  s->line_length = 0;
}

}  // namespace

void reset_body(BodyState* s) {
  s->line[0] = '\0';
  s->line_length = 0;
  s->in_kludge = false;
  s->in_escape = false;
}

void write_header_block(OutFile* out, const MsgHeader& h, const BoardRecord& board, unsigned position,
                        unsigned count) {
  // Formatted by hand into one buffer and written at once: the block is the same
  // for every message and printf's machinery would cost more than the text itself.
  char block[header_block_room];
  Appender a{block};
  a.bytes(separators.double_line, sizeof separators.double_line);
  a.text("Message : #");
  a.number(h.number);
  a.text(" - ");
  a.field(field_length(board.name), board.name.chars);
  a.text(" (");
  a.number(static_cast<long>(position));
  a.text(" of ");
  a.number(static_cast<long>(count));
  a.text(") \n   Date : ");
  a.field(field_length(h.date_text), h.date_text.chars);
  a.text(" ");
  a.field(field_length(h.time_text), h.time_text.chars);
  a.text("\n   From : ");
  a.field(field_length(h.from_name), h.from_name.chars);
  a.text("\n     To : ");
  a.field(field_length(h.to_name), h.to_name.chars);
  a.text("\nSubject : ");
  a.field(field_length(h.subject), h.subject.chars);
  a.text("\n");
  if (h.prev_reply != 0 || h.next_reply != 0) {
    a.text("Replies : ");
    if (h.prev_reply != 0) {
      a.text("#");
      a.number(h.prev_reply);
      a.text(" <-");
    }
    if (h.next_reply != 0) {
      a.text("-> #");
      a.number(h.next_reply);
    }
    a.text("\n");
  }
  a.bytes(separators.single_line, sizeof separators.single_line);
  out_write(out, block, static_cast<std::size_t>(a.at - block));
}

void wrap_line(OutFile* out, BodyState* s) {
  int p = body_line_limit;
  while (p > 0 && s->line[p - 1] != ' ') --p;
  if (p == 0) {
    write_pending_line(out, s);
    return;
  }
  // The first p characters, the blank last, then the rest moves to the front.
  char kept = s->line[p];
  s->line[p] = '\n';
  out_write(out, s->line, static_cast<std::size_t>(p) + 1);
  s->line[p] = kept;
  std::memmove(s->line, s->line + p, static_cast<std::size_t>(body_line_limit - p));
  s->line_length = static_cast<uint16_t>(body_line_limit - p);
}

namespace {

// One byte by the rules, in whatever state the body is.
void body_byte(OutFile* out, BodyState* s, uint8_t b, bool include_kludges) {
  switch (byte_table.of[b]) {
    case cr_byte:
      if (!s->in_kludge) write_pending_line(out, s);
      s->in_kludge = false;
      return;
    case kludge_byte:
      if (!include_kludges) s->in_kludge = true;
      return;
    case dropped_byte:
      return;
    case escape_byte:
      s->in_escape = true;
      return;
    default:
      break;
  }
  if (s->in_escape) {
    // A letter ends the sequence and goes with it; a blank ends it and stays.
    if (b != ' ') {
      if (is_ascii_letter(b)) s->in_escape = false;
      return;
    }
    s->in_escape = false;
  }
  if (s->in_kludge) return;
  s->line[s->line_length++] = static_cast<char>(b);
  if (s->line_length == body_line_limit) wrap_line(out, s);
}

// Appends a run of plain text, wrapping at every 80th character.
void append_run(OutFile* out, BodyState* s, const uint8_t* run, std::size_t n) {
  while (n > 0) {
    std::size_t room = body_line_limit - s->line_length;
    std::size_t take = n < room ? n : room;
    std::memcpy(s->line + s->line_length, run, take);
    s->line_length = static_cast<uint16_t>(s->line_length + take);
    run += take;
    n -= take;
    if (s->line_length == body_line_limit) wrap_line(out, s);
  }
}

}  // namespace

void write_body_bytes(OutFile* out, BodyState* s, const uint8_t* bytes, int count, bool include_kludges) {
  const uint8_t* p = bytes;
  const uint8_t* end = bytes + count;
  while (p < end) {
    if (!s->in_kludge && !s->in_escape) {
      // Most text is plain characters: take them as a whole run.
      const uint8_t* run = p;
      while (p < end && byte_table.of[*p] == text_byte) ++p;
      if (p != run) append_run(out, s, run, static_cast<std::size_t>(p - run));
      if (p == end) break;
    }
    body_byte(out, s, *p++, include_kludges);
  }
}

void finish_body(OutFile* out, BodyState* s) {
  // Text after the last carriage return is the message's last line: keep it.
  if (s->line_length != 0 && !s->in_kludge) write_pending_line(out, s);
  out_write(out, "\n", 1);
}

int write_message(OutFile* out, const MsgHeader& header, const BoardRecord& board, unsigned position,
                  unsigned count, bool include_kludges) {
  write_header_block(out, header, board, position, count);
  seek_text(header.first_block);
  BodyState state;
  reset_body(&state);
  MsgTextBlock block;
  for (unsigned i = 0; i < header.block_count; ++i) {
    if (read_text_block(&block) != 0) return out->failed ? write_output_failed : write_text_unreadable;
    write_body_bytes(out, &state, block.text, block.length, include_kludges);
  }
  finish_body(out, &state);
  return out->failed ? write_output_failed : 0;
}

}  // namespace cvx
