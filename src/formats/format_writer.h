// What a writer of one output format is handed by the export: each message that
// passes the selection, as the text of its stored fields, its board, position and
// count, the lines the body rules make of its text, and (when the format asks for
// them) its kludge lines and the numbers of the messages it answers. A writer formats
// into the output file it was given and reads nothing of the base.
#pragma once
#include <cstddef>
#include <cstdint>

#include "files/maildir_folder.h"
#include "files/out_file.h"
#include "formats/kludge_lines.h"
#include "formats/message_body.h"
#include "formats/message_id.h"
#include "formats/stored_text.h"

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
  // Only for a writer that wants IDs: the stem of its own (message_id_stem of its
  // board and fields) and those of the ancestors it names, the root first and the
  // parent last.
  MessageIdStem id{};
  const MessageIdStem* ancestor_ids = nullptr;
  int ancestor_count = 0;
  // The ".N" its Message-ID takes in an archive being added to (1: none); 0 in a
  // full export, where the writer counts the repeats of each ID itself.
  uint32_t id_suffix = 0;
};

struct FormatWriter : BodyLines, KludgeLines {
  virtual ~FormatWriter() = default;
  virtual bool wants_kludges() const { return false; }
  virtual bool wants_ids() const { return false; }
  // The most messages the next file is given, told before start_file: room for
  // them can be made at once rather than grown into.
  virtual void expect_messages(unsigned long /*messages*/) {}
  // Every message from now on goes into this file, which starts empty.
  virtual void start_file(OutFile* out) = 0;
  // A maildir's messages go into its folder, each a file of its own; `out` then
  // only counts their bytes.
  virtual void start_folder(MaildirFolder* /*folder*/) {}
  virtual void begin_message(const ExportMessage& message) = 0;
  // Code page 437 text after a kludge mark, up to its carriage return.
  void kludge_line(const char* /*text*/, std::size_t /*n*/) override {}
  // `complete` is false when the text could not be read whole.
  virtual void end_message(bool complete) = 0;
};

}  // namespace cvx
