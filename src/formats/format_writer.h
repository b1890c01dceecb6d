// What a writer of one output format is handed by the export: each message that
// passes the selection, as the text of its stored fields, its board, position and
// count, the lines the body rules make of its text, and (when the format asks for
// them) its kludge lines and the numbers of the messages it answers. A writer formats
// into the output file it was given and reads nothing of the base.
#pragma once
#include <cstddef>
#include <cstdint>

#include "formats/kludge_lines.h"
#include "formats/message_body.h"
#include "formats/message_id.h"
#include "formats/stored_text.h"
#include "platform/out_file.h"

namespace cvx {

struct ExportMessage {
  int number;           // the header's own
  uint16_t prev_reply;  // 0: none
  uint16_t next_reply;  // 0: none
  StoredText date_text;
  StoredText time_text;
  StoredText from_name;
  StoredText to_name;
  StoredText subject;
  int board_number;
  StoredText board_name;
  unsigned position;  // from 1, among the board's live entries
  unsigned count;     // the board's entry of the active counts
  // The ID stems of the ancestors it names, the root first and the parent last;
  // only for a writer that asks.
  const MessageIdStem* ancestor_ids = nullptr;
  int ancestor_count = 0;
};

// The fields the message's own ID is made of.
inline MessageIdFields id_fields(const ExportMessage& m) {
  return {m.board_number, m.date_text, m.time_text, m.from_name, m.to_name, m.subject};
}

struct FormatWriter : BodyLines, KludgeLines {
  virtual ~FormatWriter() = default;
  virtual bool wants_kludges() const { return false; }
  virtual bool wants_ancestors() const { return false; }
  // Every message from now on goes into this file, which starts empty.
  virtual void start_file(OutFile* out) = 0;
  virtual void begin_message(const ExportMessage& message) = 0;
  // Code page 437 text after a kludge mark, up to its carriage return.
  void kludge_line(const char* /*text*/, std::size_t /*n*/) override {}
  // `complete` is false when the text could not be read whole.
  virtual void end_message(bool complete) = 0;
};

}  // namespace cvx
