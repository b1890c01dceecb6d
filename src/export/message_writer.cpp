#include "export/message_writer.h"

#include <cstdio>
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
    of[27] = escape_byte;
  }
} byte_table;

bool is_ascii_letter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

void write_snprintf_line(OutFile* out, const char* text, int length, std::size_t room) {
  if (length < 0) return;
  std::size_t n = static_cast<std::size_t>(length);
  out_write(out, text, n < room ? n : room - 1);
}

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
  char text[board_record_bytes + 96];
  int n;
  out_write(out, separators.double_line, sizeof separators.double_line);
  n = std::snprintf(text, sizeof text, "Message : #%d - %-.*s (%u of %u) \n", h.number, field_length(board.name),
                    board.name.chars, position, count);
  write_snprintf_line(out, text, n, sizeof text);
  n = std::snprintf(text, sizeof text, "   Date : %-.*s %-.*s\n", field_length(h.date_text), h.date_text.chars,
                    field_length(h.time_text), h.time_text.chars);
  write_snprintf_line(out, text, n, sizeof text);
  n = std::snprintf(text, sizeof text, "   From : %-.*s\n", field_length(h.from_name), h.from_name.chars);
  write_snprintf_line(out, text, n, sizeof text);
  n = std::snprintf(text, sizeof text, "     To : %-.*s\n", field_length(h.to_name), h.to_name.chars);
  write_snprintf_line(out, text, n, sizeof text);
  n = std::snprintf(text, sizeof text, "Subject : %-.*s\n", field_length(h.subject), h.subject.chars);
  write_snprintf_line(out, text, n, sizeof text);
  if (h.prev_reply != 0 || h.next_reply != 0) {
    int used = std::snprintf(text, sizeof text, "Replies : ");
    if (h.prev_reply != 0) used += std::snprintf(text + used, sizeof text - used, "#%u <-", unsigned{h.prev_reply});
    if (h.next_reply != 0) used += std::snprintf(text + used, sizeof text - used, "-> #%u", unsigned{h.next_reply});
    used += std::snprintf(text + used, sizeof text - used, "\n");
    write_snprintf_line(out, text, used, sizeof text);
  }
  out_write(out, separators.single_line, sizeof separators.single_line);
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

void write_body_bytes(OutFile* out, BodyState* s, const uint8_t* bytes, int count, bool include_kludges) {
  for (int i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    switch (byte_table.of[b]) {
      case cr_byte:
        if (!s->in_kludge) write_pending_line(out, s);
        s->in_kludge = false;
        continue;
      case kludge_byte:
        if (!include_kludges) s->in_kludge = true;
        continue;
      case dropped_byte:
        continue;
      case escape_byte:
        s->in_escape = true;
        continue;
      default:
        break;
    }
    if (s->in_escape) {
      // A letter ends the sequence and goes with it; a blank ends it and stays.
      if (b != ' ') {
        if (is_ascii_letter(b)) s->in_escape = false;
        continue;
      }
      s->in_escape = false;
    }
    if (s->in_kludge || b == 0) continue;
    s->line[s->line_length++] = static_cast<char>(b);
    if (s->line_length == body_line_limit) wrap_line(out, s);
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
