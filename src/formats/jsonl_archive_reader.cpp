// JSON Lines as JsonlWriter writes them, read back line by line: each line one JSON
// object, checked whole; its "message_id" and "text" kept.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/line_reader.h"
#include "formats/archive_reading.h"

namespace cvx {
namespace {

// The parser's cursor over one line. Each read function starts at `at` and moves it past what it
// took; after a false return `at` may stand anywhere, so a failure ends the whole line's reading.
struct Scan {
  const char* at;
  const char* end;
};

// The first byte at or after p that ends a run of plain string text: a quote, a
// backslash or a control byte; sixteen at a time where the processor allows.
const char* end_of_plain_string(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unsigned v < 0x20, as a signed compare of both with their top bit flipped.
    __m128i control = _mm_cmplt_epi8(_mm_xor_si128(v, flip), _mm_xor_si128(space, flip));
    // Bit i of the mask stands for byte i, so its lowest set bit is the nearest stop: a quote at
    // byte 5 gives 0x20, whose count of trailing zeros is 5.
    int stops =
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control));
    if (stops != 0) return p + __builtin_ctz(static_cast<unsigned>(stops));
    p += 16;
  }
#endif
  while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return p;
}

void skip_blanks(Scan* s) {
  while (s->at < s->end && (*s->at == ' ' || *s->at == '\t' || *s->at == '\r')) ++s->at;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool read_hex4(Scan* s, uint32_t* value) {
  if (s->end - s->at < 4) return false;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    int d = hex_digit(s->at[i]);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  s->at += 4;
  *value = v;
  return true;
}

// Does no range check: read_string has already turned down lone surrogates, and a pair gives
// 0x10FFFF at most. U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void append_utf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A string at s->at (its opening quote); its UTF-8 text into *out when given.
bool read_string(Scan* s, std::string* out) {
  if (s->at == s->end || *s->at != '"') return false;
  ++s->at;
  for (;;) {
    const char* run = s->at;
    s->at = end_of_plain_string(s->at, s->end);
    if (out) out->append(run, static_cast<std::size_t>(s->at - run));
    if (s->at == s->end || static_cast<unsigned char>(*s->at) < 0x20) return false;
    if (*s->at++ == '"') return true;
    if (s->at == s->end) return false;
    char e = *s->at++;
    uint32_t c;
    switch (e) {
      case '"':
      case '\\':
      case '/':
        c = static_cast<unsigned char>(e);
        break;
      case 'b':
        c = '\b';
        break;
      case 'f':
        c = '\f';
        break;
      case 'n':
        c = '\n';
        break;
      case 'r':
        c = '\r';
        break;
      case 't':
        c = '\t';
        break;
      case 'u': {
        if (!read_hex4(s, &c)) return false;
        if (c >= 0xD800 && c < 0xDC00) {
          uint32_t low;
          if (s->end - s->at < 2 || s->at[0] != '\\' || s->at[1] != 'u') return false;
          s->at += 2;
          if (!read_hex4(s, &low) || low < 0xDC00 || low >= 0xE000) return false;
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else if (c >= 0xDC00 && c < 0xE000) {
          return false;
        }
        break;
      }
      default:
        return false;
    }
    if (out) append_utf8(out, c);
  }
}

// Does not look at the byte after the word: in "truex" the x is left for the caller, which wants a
// comma or a closing bracket there.
bool read_literal(Scan* s, const char* word) {
  std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(s->end - s->at) < n || std::memcmp(s->at, word, n) != 0) return false;
  s->at += n;
  return true;
}

bool read_number(Scan* s) {
  const char* start = s->at;
  if (s->at < s->end && *s->at == '-') ++s->at;
  const char* digits = s->at;
  while (s->at < s->end && *s->at >= '0' && *s->at <= '9') ++s->at;
  // `digits` stands after the sign, so "-0" passes while "01", "-01" and a bare "-" fail.
  if (s->at == digits || (*digits == '0' && s->at - digits > 1)) return false;
  if (s->at < s->end && *s->at == '.') {
    const char* fraction = ++s->at;
    while (s->at < s->end && *s->at >= '0' && *s->at <= '9') ++s->at;
    if (s->at == fraction) return false;
  }
  if (s->at < s->end && (*s->at == 'e' || *s->at == 'E')) {
    ++s->at;
    if (s->at < s->end && (*s->at == '+' || *s->at == '-')) ++s->at;
    const char* exponent = s->at;
    while (s->at < s->end && *s->at >= '0' && *s->at <= '9') ++s->at;
    if (s->at == exponent) return false;
  }
  return s->at > start;
}

// Nesting is bounded: CVX's objects hold arrays of strings and nothing deeper.
constexpr int deepest = 16;

bool read_value(Scan* s, int depth, std::string* out);

bool read_array(Scan* s, int depth) {
  ++s->at;
  skip_blanks(s);
  if (s->at < s->end && *s->at == ']') {
    ++s->at;
    return true;
  }
  for (;;) {
    // After a comma a value must follow: in "[1,]" the bracket goes to read_number, which finds no
    // digit and fails.
    if (!read_value(s, depth + 1, nullptr)) return false;
    skip_blanks(s);
    if (s->at == s->end) return false;
    char c = *s->at++;
    if (c == ']') return true;
    if (c != ',') return false;
  }
}

// Each member to `member` (its key and the scan at its value), which reads the value.
template <class Member>
bool read_object(Scan* s, int depth, Member member) {
  if (s->at == s->end || *s->at != '{') return false;
  ++s->at;
  skip_blanks(s);
  if (s->at < s->end && *s->at == '}') {
    ++s->at;
    return true;
  }
  std::string key;
  for (;;) {
    skip_blanks(s);
    key.clear();
    if (!read_string(s, &key)) return false;
    skip_blanks(s);
    if (s->at == s->end || *s->at++ != ':') return false;
    skip_blanks(s);
    // `member` must leave the scan right after the value, since a comma or the closing brace is
    // looked for next.
    if (!member(key, s, depth)) return false;
    skip_blanks(s);
    if (s->at == s->end) return false;
    char c = *s->at++;
    if (c == '}') return true;
    if (c != ',') return false;
  }
}

bool read_value(Scan* s, int depth, std::string* out) {
  // Without this limit, a line of nothing but opening brackets would recurse once for each and
  // could exhaust the stack. The line's own object is at depth 0 and its members' values at 1.
  if (depth > deepest) return false;
  skip_blanks(s);
  if (s->at == s->end) return false;
  switch (*s->at) {
    case '"':
      return read_string(s, out);
    case '[':
      return read_array(s, depth);
    case '{':
      // Keys of a nested object are ignored, so a "text" inside one is never taken for the
      // message's.
      return read_object(s, depth, [](const std::string&, Scan* v, int d) { return read_value(v, d + 1, nullptr); });
    case 't':
      return read_literal(s, "true");
    case 'f':
      return read_literal(s, "false");
    case 'n':
      return read_literal(s, "null");
    default:
      return read_number(s);
  }
}

struct LineFields {
  bool has_id = false;
  bool has_text = false;
  bool has_bbs_keys = false;  // "board" and "number", as every line CVX writes has
  bool bbs_board = false;
  std::string id;
  std::string text;
};

// Takes the line as one object with blanks around it at most. Keys it does not keep still have
// their values checked, so a malformed value anywhere fails the line.
bool read_line_object(const char* text, std::size_t n, LineFields* f) {
  Scan s{text, text + n};
  skip_blanks(&s);
  bool ok = read_object(&s, 0, [f](const std::string& key, Scan* v, int depth) {
    if (key == "message_id") {
      // A value that is not a string is checked and passed over without setting has_id, so null
      // counts as no ID.
      if (v->at == v->end || *v->at != '"') return read_value(v, depth + 1, nullptr);
      f->has_id = true;
      f->id.clear();
      return read_string(v, &f->id);
    }
    if (key == "text") {
      if (v->at == v->end || *v->at != '"') return read_value(v, depth + 1, nullptr);
      f->has_text = true;
      // read_string appends, so a repeated key must start afresh; its last string stands.
      f->text.clear();
      return read_string(v, &f->text);
    }
    if (key == "board") f->bbs_board = true;
    // Counts only after "board", the order in which JsonlWriter writes the two.
    if (key == "number" && f->bbs_board) f->has_bbs_keys = true;
    return read_value(v, depth + 1, nullptr);
  });
  skip_blanks(&s);
  return ok && s.at == s.end;
}

}  // namespace

// Messages are indexed as their lines are read, so when a later line is turned down, `index` has
// already been given those before it.
ArchiveReading read_jsonl_archive(int fd, uint64_t length, ArchiveIndex* index) {
  ArchiveReading reading;
  LineReader reader;
  start_line_reader(&reader, fd, length);
  const char* text;
  std::size_t n;
  bool ended;
  uint64_t at;
  int got;
  LineFields fields;
  std::string cp437;
  while ((got = next_line(&reader, &text, &n, &ended, &at)) == line_read) {
    reading.last_start = at;
    // Judged before parsing: a line that was not ended counts as cut even when its object is
    // whole.
    if (!ended) {
      reading.verdict = ArchiveVerdict::cut;
      reading.why = "its last line is cut";
      return reading;
    }
    // Fresh fields for each line, or a line without an ID would pass with the one before it.
    fields = LineFields();
    if (!read_line_object(text, n, &fields)) {
      reading.verdict = ArchiveVerdict::not_archive;
      reading.why = "a line is not a JSON object";
      return reading;
    }
    ArchivedMessage archived;
    if (!fields.has_id || !fields.has_text ||
        !read_archived_id(fields.id.data(), fields.id.size(), &archived.stem, &archived.suffix)) {
      // A line with board, number and text but no message_id string is told apart from a foreign
      // file.
      if (fields.has_bbs_keys && fields.has_text && !fields.has_id) {
        reading.verdict = ArchiveVerdict::earlier_rule;
      } else {
        reading.verdict = ArchiveVerdict::not_archive;
        reading.why = "a line has no message_id and text as CVX writes them";
      }
      return reading;
    }
    // The digest is taken over code page 437 text with an LF after each line. The writer puts \n
    // after every body line, so the text only has to go back to that code page to be hashed in the
    // form BodyDigester hashes.
    cp437.clear();
    append_cp437_of_utf8(&cp437, fields.text.data(), fields.text.size());
    archived.digest = digest_of_body_text(cp437.data(), cp437.size());
    archived.digested = true;
    index_archived(index, archived);
    ++reading.messages;
  }
  lines_ended_early(got, reader, &reading);
  return reading;
}

}  // namespace cvx
