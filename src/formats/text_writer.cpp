#include "formats/text_writer.h"

#include <cstring>

#include "formats/decimal.h"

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
  void field(StoredText text) {
    if (!std::memchr(text.chars, '\n', text.length)) {
      bytes(text.chars, text.length);
      return;
    }
    for (std::size_t i = 0; i < text.length; ++i) {
      if (text.chars[i] == '\n') *at++ = '\r';
      *at++ = text.chars[i];
    }
  }
  // As %d or %u would write it.
  void number(long value) { at = put_decimal(at, value); }
};

// Writes the header block of a message at its position of the count on its board.
void write_header_block(OutFile* out, const ExportMessage& m) {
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
  a.number(m.number);
  a.text(" - ");
  a.field(m.board_name);
  a.text(" (");
  a.number(static_cast<long>(m.position));
  a.text(" of ");
  a.number(static_cast<long>(m.count));
  a.text(") \r\n   Date : ");
  a.field(m.date_text);
  a.text(" ");
  a.field(m.time_text);
  a.text("\r\n   From : ");
  a.field(m.from_name);
  a.text("\r\n     To : ");
  a.field(m.to_name);
  a.text("\r\nSubject : ");
  a.field(m.subject);
  a.text("\r\n");
  if (m.prev_reply != 0 || m.next_reply != 0) {
    a.text("Replies : ");
    if (m.prev_reply != 0) {
      a.text("#");
      a.number(m.prev_reply);
      a.text(" <-");
    }
    if (m.next_reply != 0) {
      a.text("-> #");
      a.number(m.next_reply);
    }
    a.text("\r\n");
  }
  a.bytes(separators.single_line, sizeof separators.single_line);
  std::size_t made = static_cast<std::size_t>(a.at - block);
  if (room) out_commit(out, made);
  else out_write_crlf(out, own, made);
}

}  // namespace

void TextWriter::begin_message(const ExportMessage& m) { write_header_block(out, m); }

void TextWriter::end_message(bool complete) {
  // A message cut short by its text keeps what was written of it, as the PC's did.
  if (complete) out_write(out, "\n", 1);
}

}  // namespace cvx
