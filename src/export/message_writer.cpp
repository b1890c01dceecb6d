#include "export/message_writer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "export/decimal.h"
#include "export/held_records.h"
#include "platform/ascii.h"

namespace cvx {
namespace {

constexpr int separator_length = 79;

struct Separators {
  char double_line[separator_length + 2];  // with CR LF
  char single_line[separator_length + 2];
};

constexpr Separators make_separators() {
  Separators s{};
  for (int i = 0; i < separator_length; ++i) {
    s.double_line[i] = static_cast<char>(0xCD);
    s.single_line[i] = static_cast<char>(0xC4);
  }
  s.double_line[separator_length] = s.single_line[separator_length] = '\r';
  s.double_line[separator_length + 1] = s.single_line[separator_length + 1] = '\n';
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

// Bytes that are text whatever the state: not one of the five above, not NUL.
constexpr struct PlainTable {
  bool of[256];
  constexpr PlainTable() : of() {
    for (int b = 0; b < 256; ++b) of[b] = byte_table.of[b] == text_byte && b != 0;
  }
} plain_table;

// The end of the run of plain bytes that starts at p. Sixteen bytes at a time where
// the processor allows: a byte below 28 or equal to 141 may end the run and is then
// looked up; no other byte can.
const uint8_t* end_of_plain_run(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
  const __m128i low_limit = _mm_set1_epi8(27);
  const __m128i soft_return = _mm_set1_epi8(static_cast<char>(141));
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, low_limit), v);
    int maybe = _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(v, soft_return)));
    if (maybe == 0) {
      p += 16;
      continue;
    }
    const uint8_t* stop = p + 16;
    p += __builtin_ctz(static_cast<unsigned>(maybe));
    while (p < stop && plain_table.of[*p]) ++p;
    if (p < stop) return p;
  }
#endif
  while (p < end && plain_table.of[*p]) ++p;
  return p;
}

// The longest block: both separators, the labels, a board name of 127, the fields at
// their capacities (every byte of them a line feed, which becomes CR LF) and numbers
// of up to six characters.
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
  // Text-mode output: a line feed in a field is a line end too.
  void field(int length, const char* chars) {
    std::size_t n = static_cast<std::size_t>(length);
    if (!std::memchr(chars, '\n', n)) {
      bytes(chars, n);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (chars[i] == '\n') *at++ = '\r';
      *at++ = chars[i];
    }
  }
  // As %d or %u would write it.
  void number(long value) { at = put_decimal(at, value); }
};

// The pending line and its line end. Line feeds never reach `line`, so there are
// none to look for in it.
void write_pending_line(OutFile* out, BodyState* s) {
  out_write_line(out, s->line, s->line_length);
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
  // Formatted by hand, with its CR LF line ends, straight into the file's buffer
  // (or into one of its own when the text is changed on its way out) and written at
  // once: the block is the same for every message and printf's machinery would cost
  // more than the text itself.
  char own[header_block_room];
  char* room = out_room(out, header_block_room);
  char* block = room ? room : own;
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
  a.text(") \r\n   Date : ");
  a.field(field_length(h.date_text), h.date_text.chars);
  a.text(" ");
  a.field(field_length(h.time_text), h.time_text.chars);
  a.text("\r\n   From : ");
  a.field(field_length(h.from_name), h.from_name.chars);
  a.text("\r\n     To : ");
  a.field(field_length(h.to_name), h.to_name.chars);
  a.text("\r\nSubject : ");
  a.field(field_length(h.subject), h.subject.chars);
  a.text("\r\n");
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
    a.text("\r\n");
  }
  a.bytes(separators.single_line, sizeof separators.single_line);
  std::size_t made = static_cast<std::size_t>(a.at - block);
  if (room) out_commit(out, made);
  else out_write_crlf(out, own, made);
}

void wrap_line(OutFile* out, BodyState* s) {
  int p = body_line_limit;
  while (p > 0 && s->line[p - 1] != ' ') --p;
  if (p == 0) {
    write_pending_line(out, s);
    return;
  }
  // The first p characters, the blank last, then the rest moves to the front.
  out_write_line(out, s->line, static_cast<std::size_t>(p));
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
      if (is_ascii_letter(static_cast<char>(b))) s->in_escape = false;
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
      p = end_of_plain_run(p, end);
      std::size_t n = static_cast<std::size_t>(p - run);
      // Most often the run is a whole line shorter than the limit: it goes out as it
      // stands, without the pending line.
      if (s->line_length == 0 && n < body_line_limit && p != end && *p == '\r') {
        out_write_line(out, reinterpret_cast<const char*>(run), n);
        ++p;
        continue;
      }
      if (n != 0) append_run(out, s, run, n);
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
  BodyState state;
  reset_body(&state);
  if (const uint8_t* held = held_text_blocks(header.first_block, header.block_count)) {
    for (unsigned i = 0; i < header.block_count; ++i, held += msg_text_block_bytes) {
      write_body_bytes(out, &state, held + msg_text_layout::text_at, held[msg_text_layout::length_at], include_kludges);
    }
    finish_body(out, &state);
    return out->failed ? write_output_failed : 0;
  }
  seek_text(header.first_block);
  expect_text_blocks(header.block_count);
  MsgTextBlock block;
  for (unsigned i = 0; i < header.block_count; ++i) {
    if (read_text_block(&block) != 0) return out->failed ? write_output_failed : write_text_unreadable;
    write_body_bytes(out, &state, block.text, block.length, include_kludges);
  }
  finish_body(out, &state);
  return out->failed ? write_output_failed : 0;
}

}  // namespace cvx
