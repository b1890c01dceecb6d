/*
 * Picks kludge lines out of a text that may come in several calls. KludgeState carries an open
 * line from one find_kludges call to the next, so one state serves one text from its start, and
 * finish_kludges must follow the last call or a line without a carriage return is lost.
 */
#include "formats/kludge_lines.h"

#include <cstring>

namespace cvx {
namespace {

constexpr uint8_t kludge_mark = 1;
constexpr uint8_t soft_return = 141;

void end_line(KludgeState* s, KludgeLines* lines) {
  lines->kludge_line(s->line.data(), s->line.size());
  s->line.clear();
  s->in_kludge = false;
}

}  // namespace

void find_kludges(KludgeState* s, const uint8_t* bytes, int count, KludgeLines* lines) {
  const uint8_t* p = bytes;
  const uint8_t* end = bytes + count;
  while (p < end) {
    if (!s->in_kludge) {
      // Most text holds no mark at all.
      const void* mark = std::memchr(p, kludge_mark, static_cast<std::size_t>(end - p));
      if (!mark) return;
      p = static_cast<const uint8_t*>(mark) + 1;
      s->in_kludge = true;
      continue;
    }
    // The run of bytes the line keeps, in one piece.
    const uint8_t* run = p;
    while (p < end && *p != '\r' && *p != kludge_mark && *p != '\n' && *p != soft_return && *p != 0) ++p;
    if (p != run) s->line.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == end) return;
    uint8_t b = *p++;
    if (b == '\r') {
      end_line(s, lines);
    } else if (b == kludge_mark) {
      // A mark ends one line and opens the next: 1 A 1 B 13 gives "A" and "B".
      end_line(s, lines);
      s->in_kludge = true;
    }
  }
}

void finish_kludges(KludgeState* s, KludgeLines* lines) {
  if (s->in_kludge) end_line(s, lines);
}

}  // namespace cvx
