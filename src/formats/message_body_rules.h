// The body rules written out for any kind of line sink, so that a writer whose type
// is known where they are used gets its lines without a virtual call, and a writer
// that says so gets its commonest lines straight into its output.
#pragma once
#include <concepts>
#include <cstdint>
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

// A line sink may take the commonest lines, plain text shorter than the limit that a
// carriage return ends or a full line of it broken after its last blank, straight
// into its output rather than through line():
// `plain_line_room()` gives room for body_line_limit + 2 bytes (nullptr: not now),
// body_line_limit bytes from the text are copied there, and `plain_line_made(room,
// n)` makes the first n of them the line with its line end. `plain_line_stops()`
// says which bytes such a line must not hold besides those the rules look at.
enum class PlainLineStops {
  rules,  // only the rules' own: bytes up to 27 (some of them plain, which is
          // harmless: the line then goes the ordinary way) and the soft return
  ascii,  // and every byte from 128 on, for a sink that changes them (UTF-8)
  json,   // and besides, bytes up to 31, '"' and '\', for a JSON string's contents
};

template <class Lines>
concept TakesPlainLines = requires(Lines* lines, char* room) {
  { lines->plain_line_room() } -> std::same_as<char*>;
  lines->plain_line_made(room, std::size_t{});
  { lines->plain_line_stops() } -> std::same_as<PlainLineStops>;
};

#if defined(__SSE2__)
template <PlainLineStops stops>
inline unsigned stop_mask(__m128i v) {
  __m128i found;
  if constexpr (stops == PlainLineStops::rules) {
    found = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(27)), v),
                         _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(141))));
  } else if constexpr (stops == PlainLineStops::ascii) {
    // As signed bytes, those from 128 on are below zero.
    found = _mm_cmplt_epi8(v, _mm_set1_epi8(28));
  } else {
    found = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(32)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}
#endif

// A line at p as the rules make it, without looking at it byte by byte: `length`
// bytes of text from p are the line, and the text goes on `taken` bytes after p.
struct PlainLine {
  int length = -1;  // -1: not a line of plain text that can be told this way
  int taken = 0;
};

// With body_line_limit bytes readable at p, of which `count` are text: copies those
// bytes to `to` and tells the line at p when all of it is plain text: ended by a
// carriage return before the limit, or going on past it and then broken after its
// last blank within the limit (or at the limit, without one), as a pending line is.
// Anything else (the text's end, or a byte the rules or the sink look at, before a
// line end) is left to the ordinary way. Without a branch for each byte or each
// sixteen: the line's length decides nothing until its end is known.
template <PlainLineStops stops>
inline PlainLine copy_plain_line(const uint8_t* p, std::size_t count, char* to) {
  static_assert(body_line_limit == 80, "five times sixteen bytes");
  PlainLine line;
#if defined(__SSE2__)
  __m128i v[5];
  uint64_t low = 0;
  for (int i = 0; i < 4; ++i) {
    v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * i), v[i]);
    low |= static_cast<uint64_t>(stop_mask<stops>(v[i])) << (16 * i);
  }
  v[4] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 64), v[4]);
  unsigned high = stop_mask<stops>(v[4]);
  std::size_t end = low != 0 ? static_cast<std::size_t>(__builtin_ctzll(low))
                             : 64 + static_cast<std::size_t>(__builtin_ctz(high | 0x10000u));
  if (end < body_line_limit) {
    if (end < count && p[end] == '\r') line = {static_cast<int>(end), static_cast<int>(end) + 1};
    return line;
  }
  // Eighty plain characters: the line is full, and breaks after its last blank.
  if (count < body_line_limit) return line;
  const __m128i blank = _mm_set1_epi8(' ');
  unsigned last_blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[4], blank)));
  int length = body_line_limit;
  if (last_blanks != 0) {
    length = 64 + 32 - __builtin_clz(last_blanks);
  } else {
    uint64_t blanks = 0;
    for (int i = 0; i < 4; ++i) {
      blanks |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[i], blank))))
                << (16 * i);
    }
    if (blanks != 0) length = 64 - __builtin_clzll(blanks);
  }
  line = {length, length};
#else
  (void)p;
  (void)count;
  (void)to;
#endif
  return line;
}

// Lines of plain text from p on, one after another, into a sink that takes them in
// place, while there are body_line_limit bytes to read; where the first other text
// starts.
template <PlainLineStops stops, class Lines>
const uint8_t* take_plain_lines(const uint8_t* p, const uint8_t* end, const uint8_t* window_stop, Lines* lines) {
  while (p < window_stop) {
    char* room = lines->plain_line_room();
    if (!room) break;
    PlainLine line = copy_plain_line<stops>(p, static_cast<std::size_t>(end - p), room);
    if (line.length < 0) break;
    lines->plain_line_made(room, static_cast<std::size_t>(line.length));
    p += line.taken;
  }
  return p;
}

// Runs text bytes through the rules. `readable` bytes may be read at `bytes`, at
// least `count` of them: where body_line_limit of them are left, a sink that takes
// plain lines gets them in place.
template <class Lines>
void decode_body(BodyState* s, const uint8_t* bytes, int count, std::size_t readable, bool include_kludges,
                 Lines* lines) {
  const uint8_t* p = bytes;
  const uint8_t* end = bytes + count;
  // The first place where body_line_limit bytes can no longer be read.
  const uint8_t* window_stop = readable >= static_cast<std::size_t>(body_line_limit)
                                   ? bytes + (readable - static_cast<std::size_t>(body_line_limit)) + 1
                                   : bytes;
  while (p < end) {
    if (!s->in_kludge && !s->in_escape) {
      if constexpr (TakesPlainLines<Lines>) {
        if (s->line_length == 0 && p < window_stop) {
          switch (lines->plain_line_stops()) {
            case PlainLineStops::rules:
              p = take_plain_lines<PlainLineStops::rules>(p, end, window_stop, lines);
              break;
            case PlainLineStops::ascii:
              p = take_plain_lines<PlainLineStops::ascii>(p, end, window_stop, lines);
              break;
            case PlainLineStops::json:
              p = take_plain_lines<PlainLineStops::json>(p, end, window_stop, lines);
              break;
          }
          if (p == end) break;
        }
      }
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

// The same with nothing readable past the text.
template <class Lines>
void decode_body(BodyState* s, const uint8_t* bytes, int count, bool include_kludges, Lines* lines) {
  decode_body(s, bytes, count, static_cast<std::size_t>(count), include_kludges, lines);
}

// After the last block: text after the last carriage return (outside a kludge) is
// the message's last line.
template <class Lines>
void finish_body_lines(BodyState* s, Lines* lines) {
  if (s->line_length != 0 && !s->in_kludge) put_pending_line(s, lines);
}

}  // namespace cvx::body_rules
