#include "formats/jsonl_writer.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/decimal.h"
#include "formats/stored_date.h"
#include "platform/cp437.h"

namespace cvx {
namespace {

constexpr std::size_t message_room = 64 * 1024;

// What a byte of stored text becomes inside a JSON string: 0 for itself, else the
// length of its form in `forms`.
struct JsonForms {
  uint8_t length[256];
  char form[256][6];
  JsonForms() : length(), form() {
    static const char hex[] = "0123456789abcdef";
    for (int b = 0; b < 256; ++b) {
      char* f = form[b];
      if (b >= 0x80) {
        const Utf8Form& u = utf8_form_of(static_cast<uint8_t>(b));
        std::memcpy(f, u.bytes, u.length);
        length[b] = u.length;
      } else if (b == '"' || b == '\\') {
        f[0] = '\\';
        f[1] = static_cast<char>(b);
        length[b] = 2;
      } else if (b == '\n' || b == '\t') {
        f[0] = '\\';
        f[1] = b == '\n' ? 'n' : 't';
        length[b] = 2;
      } else if (b < 0x20) {
        std::memcpy(f, "\\u00", 4);
        f[4] = hex[b >> 4];
        f[5] = hex[b & 15];
        length[b] = 6;
      }
    }
  }
};
const JsonForms json_forms;

// The JSON string text of n bytes at `to`, which has room for 6 x n; returns its end.
// Sixteen bytes at a time where the processor allows: most text is printable ASCII,
// which stands for itself; a run that holds a byte with another form goes up to it.
char* put_json_text(char* to, const char* text, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i first_printable = _mm_set1_epi8(0x20);  // signed: the bytes from 0x80 are below it too
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (n - i >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, first_printable),
                                   _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    int mask = _mm_movemask_epi8(special);
    // Room for 6 x n leaves room for 16 bytes here: at least 16 are still to come.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
    if (mask == 0) {
      i += 16;
      to += 16;
      continue;
    }
    auto plain = static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += plain;
    to += plain;
    auto b = static_cast<uint8_t>(text[i++]);
    std::memcpy(to, json_forms.form[b], 6);
    to += json_forms.length[b];
  }
#endif
  for (; i < n; ++i) {
    auto b = static_cast<uint8_t>(text[i]);
    std::size_t length = json_forms.length[b];
    if (length == 0) {
      *to++ = static_cast<char>(b);
      continue;
    }
    std::memcpy(to, json_forms.form[b], 6);
    to += length;
  }
  return to;
}

void append_string(PieceBuffer* out, const char* text, std::size_t n) {
  out->push('"');
  append_json_string_text(out, text, n);
  out->push('"');
}

// A key or a piece of the line's frame, its length known where it is written.
template <std::size_t n>
void append_literal(PieceBuffer* out, const char (&text)[n]) {
  out->append(text, n - 1);
}

void append_number(PieceBuffer* out, long value) { out->commit(put_decimal(out->room(24), value)); }

template <std::size_t n>
void append_field(PieceBuffer* out, const char (&key)[n], StoredText field) {
  append_literal(out, key);
  append_string(out, field.chars, field.length);
}

template <std::size_t n>
void append_link(PieceBuffer* out, const char (&key)[n], uint16_t link) {
  append_literal(out, key);
  if (link == 0) append_literal(out, "null");
  else append_number(out, link);
}

}  // namespace

void append_json_string_text(PieceBuffer* out, const char* text, std::size_t n) {
  // Six bytes of room for each: a form is at most six, and each is one store.
  out->commit(put_json_text(out->room(6 * n + 6), text, n));
}

void append_json_string_text(std::string* out, const char* text, std::size_t n) {
  PieceBuffer piece(6 * n + 6);
  append_json_string_text(&piece, text, n);
  out->append(piece.data(), piece.used);
}

JsonlWriter::JsonlWriter(std::string domain) : object_(message_room), domain_(std::move(domain)) {
  kludges_.reserve(1024);
}

void JsonlWriter::start_file(OutFile* file) {
  out_ = file;
  out_keep_whole_pieces(out_);
  forget_message_id_copies(&id_copies_);
  reserve_message_id_copies(&id_copies_, expected_messages_);
}

void JsonlWriter::begin_message(const ExportMessage& m) {
  prefetch_message_id_copy(id_copies_, m.id);
  start_piece(&object_, out_, message_room);
  kludges_.clear();
  append_literal(&object_, "{\"board\":");
  append_number(&object_, m.board_number);
  append_field(&object_, ",\"board_name\":", m.board_name);
  append_literal(&object_, ",\"number\":");
  append_number(&object_, m.number);
  append_literal(&object_, ",\"position\":");
  append_number(&object_, static_cast<long>(m.position));
  append_literal(&object_, ",\"count\":");
  append_number(&object_, static_cast<long>(m.count));
  append_field(&object_, ",\"date\":", m.date_text);
  append_field(&object_, ",\"time\":", m.time_text);
  StoredDate date = read_stored_date(m.date_text.chars, m.date_text.length, m.time_text.chars, m.time_text.length);
  append_literal(&object_, ",\"datetime\":");
  if (date.readable) {
    char* at = object_.room(48);
    *at++ = '"';
    at = put_iso8601_date(at, date);
    *at++ = '"';
    object_.commit(at);
  } else {
    append_literal(&object_, "null");
  }
  append_field(&object_, ",\"from\":", m.from_name);
  append_field(&object_, ",\"to\":", m.to_name);
  append_field(&object_, ",\"subject\":", m.subject);
  append_link(&object_, ",\"reply_to\":", m.prev_reply);
  append_link(&object_, ",\"next_reply\":", m.next_reply);
  append_literal(&object_, ",\"text\":\"");

  // An ID is made of hex digits, dots, the domain's letters, digits and hyphens, and
  // its brackets: nothing in it needs an escape.
  auto literal = [](char* at, const char* text) {
    std::size_t n = std::strlen(text);
    std::memcpy(at, text, n);
    return at + n;
  };
  std::size_t id_room = message_id_room(domain_) + 3;
  ids_.clear();
  char* at = ids_.room(static_cast<std::size_t>(m.ancestor_count + 2) * id_room + 64);
  at = literal(at, ",\"message_id\":\"");
  at = put_message_id(at, m.id, m.id_suffix != 0 ? m.id_suffix : take_message_id_copy(&id_copies_, m.id), domain_);
  at = literal(at, "\",\"in_reply_to\":");
  if (m.ancestor_count > 0) {
    *at++ = '"';
    at = put_message_id(at, m.ancestor_ids[m.ancestor_count - 1], 1, domain_);
    *at++ = '"';
  } else {
    at = literal(at, "null");
  }
  at = literal(at, ",\"references\":[");
  for (int i = 0; i < m.ancestor_count; ++i) {
    if (i > 0) *at++ = ',';
    *at++ = '"';
    at = put_message_id(at, m.ancestor_ids[i], 1, domain_);
    *at++ = '"';
  }
  *at++ = ']';
  ids_.commit(at);
}

void JsonlWriter::line(const char* text, std::size_t n) {
  char* at = put_json_text(object_.room(6 * n + 2), text, n);
  *at++ = '\\';
  *at++ = 'n';
  object_.commit(at);
}

void JsonlWriter::kludge_line(const char* text, std::size_t n) {
  if (!kludges_.empty()) kludges_ += ',';
  kludges_ += '"';
  append_json_string_text(&kludges_, text, n);
  kludges_ += '"';
}

void JsonlWriter::end_message(bool complete) {
  // A message whose text could not be read whole is left out altogether.
  if (!complete) return;
  append_literal(&object_, "\",\"kludges\":[");
  object_.append(kludges_);
  object_.push(']');
  object_.append(ids_);
  append_literal(&object_, "}\n");
  put_piece(&object_, out_);
}

}  // namespace cvx
