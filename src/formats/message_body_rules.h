// The body rules written out for any kind of line sink, so that a writer whose type
// is known where they are used gets its lines without a virtual call. Included only
// where they are instantiated.
#pragma once
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/message_body.h"
#include "platform/ascii.h"

namespace cvx::body_rules {

// What a byte is to the body writer outside the two dropping states; all other
// bytes are text.
enum ByteClass : uint8_t { text_byte, cr_byte, kludge_byte, dropped_byte, escape_byte };

inline constexpr struct ByteTable {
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
inline constexpr struct PlainTable {
  bool of[256];
  constexpr PlainTable() : of() {
    for (int b = 0; b < 256; ++b) of[b] = byte_table.of[b] == text_byte && b != 0;
  }
} plain_table;

// The end of the run of plain bytes that starts at p. Sixteen bytes at a time where
// the processor allows: a byte below 28 or equal to 141 may end the run and is then
// looked up; no other byte can.
inline const uint8_t* end_of_plain_run(const uint8_t* p, const uint8_t* end) {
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

// Where a kludge line that is left out may change the state again: the next carriage
// return (its end) or escape (a sequence, which outlives the line); every other byte
// of it is dropped. Sixteen bytes at a time where the processor allows.
inline const uint8_t* end_of_left_out_kludge(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
  const __m128i carriage_return = _mm_set1_epi8('\r');
  const __m128i escape = _mm_set1_epi8(27);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, carriage_return), _mm_cmpeq_epi8(v, escape)));
    if (found != 0) return p + __builtin_ctz(static_cast<unsigned>(found));
    p += 16;
  }
#endif
  while (p < end && *p != '\r' && *p != 27) ++p;
  return p;
}

// The pending line, and the line empty again. Line feeds never reach `line`.
template <class Lines>
void put_pending_line(BodyState* s, Lines* lines) {
  lines->line(s->line, s->line_length);
  s->line_length = 0;
}

template <class Lines>
void wrap_body_line(BodyState* s, Lines* lines) {
  int p = body_line_limit;
  while (p > 0 && s->line[p - 1] != ' ') --p;
  if (p == 0) {
    put_pending_line(s, lines);
    return;
  }
  // The first p characters, the blank last, then the rest moves to the front.
  lines->line(s->line, static_cast<std::size_t>(p));
  std::memmove(s->line, s->line + p, static_cast<std::size_t>(body_line_limit - p));
  s->line_length = static_cast<uint16_t>(body_line_limit - p);
}

// One byte by the rules, in whatever state the body is.
template <class Lines>
void body_byte(BodyState* s, uint8_t b, bool include_kludges, Lines* lines) {
  switch (byte_table.of[b]) {
    case cr_byte:
      if (!s->in_kludge) put_pending_line(s, lines);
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
  if (s->line_length == body_line_limit) wrap_body_line(s, lines);
}

// Appends a run of plain text, wrapping at every 80th character.
template <class Lines>
void append_run(BodyState* s, const uint8_t* run, std::size_t n, Lines* lines) {
  while (n > 0) {
    std::size_t room = body_line_limit - s->line_length;
    std::size_t take = n < room ? n : room;
    std::memcpy(s->line + s->line_length, run, take);
    s->line_length = static_cast<uint16_t>(s->line_length + take);
    run += take;
    n -= take;
    if (s->line_length == body_line_limit) wrap_body_line(s, lines);
  }
}

// Runs text bytes through the rules.
template <class Lines>
void decode_body(BodyState* s, const uint8_t* bytes, int count, bool include_kludges, Lines* lines) {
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
        lines->line(reinterpret_cast<const char*>(run), n);
        ++p;
        continue;
      }
      if (n != 0) append_run(s, run, n, lines);
      if (p == end) break;
    } else if (s->in_kludge && !s->in_escape) {
      p = end_of_left_out_kludge(p, end);
      if (p == end) break;
    }
    body_byte(s, *p++, include_kludges, lines);
  }
}

// After the last block: text after the last carriage return (outside a kludge) is
// the message's last line.
template <class Lines>
void finish_body_lines(BodyState* s, Lines* lines) {
  if (s->line_length != 0 && !s->in_kludge) put_pending_line(s, lines);
}

}  // namespace cvx::body_rules
