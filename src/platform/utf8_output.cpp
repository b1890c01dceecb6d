#include "platform/utf8_output.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp437.h"

namespace cvx {
namespace {

// Each byte's UTF-8 form as the export writes it, packed for one 4-byte store, and
// its length; CR's is 0, since UTF-8 text ends its lines with LF alone.
struct Utf8Table {
  uint32_t form[256];
  uint8_t length[256];
  Utf8Table() {
    for (int b = 0; b < 256; ++b) {
      const Utf8Form& f = utf8_form_of(static_cast<uint8_t>(b));
      char bytes[4] = {};
      std::memcpy(bytes, f.bytes, f.length);
      std::memcpy(&form[b], bytes, 4);
      length[b] = b == '\r' ? 0 : f.length;
    }
  }
};
const Utf8Table utf8_table;

// The bytes from text on that UTF-8 keeps as they are (below 0x80, not CR) copied
// to `to`, at most `left` of them; how many. Sixteen at a time where the processor
// allows, with up to 16 bytes stored at `to` whatever their number.
std::size_t copy_same_in_utf8(char* to, const char* text, std::size_t left) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  auto changed_in = [cr](__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, cr))));
  };
  std::size_t done = 0;
  while (left - done >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), v);
    unsigned changed = changed_in(v);
    if (changed != 0) return done + static_cast<std::size_t>(__builtin_ctz(changed));
    done += 16;
  }
  std::size_t rest = left - done;
  if (rest == 0) return done;
  if (left >= 16) {
    // The last few as the end of the text's last 16 bytes: those before them are
    // copied already, and stored again as they were.
    std::size_t back = 16 - rest;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + left - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + left - 16), v);
    unsigned changed = changed_in(v) >> back;
    return changed != 0 ? done + static_cast<std::size_t>(__builtin_ctz(changed)) : left;
  }
  // A short text: from a copy, so that nothing past it is read.
  char tail[16] = {};
  std::memcpy(tail, text + done, rest);
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), v);
  unsigned changed = changed_in(v) | 1u << rest;
  return done + static_cast<std::size_t>(__builtin_ctz(changed));
#else
  std::size_t done = 0;
  for (; done < left && static_cast<uint8_t>(text[done]) < 0x80 && text[done] != '\r'; ++done) to[done] = text[done];
  return done;
#endif
}

// How many bytes from text on (left of them) are this byte.
std::size_t run_of(uint8_t b, const char* text, std::size_t left) {
  const uint64_t repeated = 0x0101010101010101u * b;
  std::size_t run = 0;
  for (uint64_t word; left - run >= 8; run += 8) {
    std::memcpy(&word, text + run, 8);
    if (word != repeated) break;
  }
  while (run < left && static_cast<uint8_t>(text[run]) == b) ++run;
  return run;
}

// A run of one character above 0x80 (a separator line): its form over and over, 48
// bytes (24 forms of two bytes or 16 of three) at a time, up to 47 stored past the
// end; returns the end.
char* put_run(char* to, uint8_t b, std::size_t run) {
  constexpr std::size_t pattern_bytes = 48;
  std::size_t length = utf8_table.length[b];
  char pattern[pattern_bytes + 4];
  for (std::size_t at = 0; at < pattern_bytes; at += length) std::memcpy(pattern + at, &utf8_table.form[b], 4);
  std::size_t wanted = run * length;
  for (std::size_t made = 0; made < wanted; made += pattern_bytes) std::memcpy(to + made, pattern, pattern_bytes);
  return to + wanted;
}

}  // namespace

// A run of one character of eight or more goes as a whole; every other byte is one
// store of its form.
char* convert_to_utf8(char* to, const char* text, std::size_t n) {
  const char* end = text + n;
  while (text < end) {
    std::size_t same = copy_same_in_utf8(to, text, static_cast<std::size_t>(end - text));
    to += same;
    text += same;
    if (text == end) break;
    auto b = static_cast<uint8_t>(*text);
    std::size_t run = b >= 0x80 ? run_of(b, text, static_cast<std::size_t>(end - text)) : 1;
    if (run >= 8) {
      to = put_run(to, b, run);
      text += run;
      continue;
    }
    std::memcpy(to, &utf8_table.form[b], 4);
    to += utf8_table.length[b];
    ++text;
  }
  return to;
}

}  // namespace cvx
