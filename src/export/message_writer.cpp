#include "export/message_writer.h"

#include <cstring>

#include "export/decimal.h"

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

}  // namespace

void write_header_block(OutFile* out, const MsgHeader& h, const BoardRecord& board, unsigned position, unsigned count) {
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

void TextWriter::begin_message(const ExportMessage& m) {
  write_header_block(out, *m.header, *m.board, m.position, m.count);
}

void TextWriter::end_message(bool complete) {
  // A message cut short by its text keeps what was written of it, as the PC's did.
  if (complete) out_write(out, "\n", 1);
}

}  // namespace cvx
