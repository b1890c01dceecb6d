// Messages as JSON Lines (RFC 8259, UTF-8): one object per message per line, the
// keys in a fixed order, the header texts as stored (escaped, not turned to glyphs),
// the body lines and every kludge line of the text, then the Message-IDs the mailbox
// of the same selection gives it and its parents. The file only ever ends after a
// whole line.
#pragma once
#include <string>

#include "formats/format_writer.h"
#include "formats/json_string_text.h"
#include "formats/message_body_rules.h"
#include "formats/message_id.h"
#include "formats/piece_buffer.h"

namespace cvx {

struct JsonlWriter final : FormatWriter {
  explicit JsonlWriter(std::string domain);
  bool wants_kludges() const override { return true; }
  bool wants_ids() const override { return true; }
  void expect_messages(unsigned long messages) override { expected_messages_ = messages; }
  void start_file(OutFile* file) override;
  void begin_message(const ExportMessage& message) override;
  void line(const char* text, std::size_t n) override;
  void kludge_line(const char* text, std::size_t n) override;
  void end_message(bool complete) override;

  // A plain line that needs no escape, as it stands, straight into the object.
  char* plain_line_room() { return object_.room(body_line_limit + 2); }
  void plain_line_made(char* room, std::size_t n) {
    room[n] = '\\';
    room[n + 1] = 'n';
    object_.commit(room + n + 2);
  }
  body_rules::PlainLineStops plain_line_stops() const { return body_rules::PlainLineStops::json; }

 private:
  OutFile* out_ = nullptr;
  PieceBuffer object_;   // the object in hand up to its text, then the text
  std::string kludges_;  // the members of the kludges array
  std::string domain_;
  PieceBuffer ids_{1024};  // the ID members, which follow the text and the kludges
  MessageIdCopies id_copies_;
  unsigned long expected_messages_ = 0;
};

// The same as append_json_string_text (formats/json_string_text.h), into a piece buffer.
void append_json_string_text(PieceBuffer* out, const char* text, std::size_t n);

}  // namespace cvx
