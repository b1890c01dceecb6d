// What a writer of one output format is handed by the export: each message that
// passes the selection, as its header, board, position and count, the lines the
// body rules make of its text, and (when the format asks for them) its kludge lines
// and the numbers of the messages it answers. A writer formats into the output file
// it was given and reads nothing of the base.
#pragma once
#include <cstddef>
#include <cstdint>

#include "export/kludge_lines.h"
#include "export/message_body.h"
#include "export/records.h"
#include "platform/out_file.h"

namespace cvx {

constexpr int most_ancestors = 10;

struct ExportMessage {
  const MsgHeader* header;
  const BoardRecord* board;
  int board_number;
  unsigned position;  // from 1, among the board's live entries
  unsigned count;     // the board's entry of the active counts
  // Through the previous reply links, oldest first; only for a writer that asks.
  const int16_t* ancestors = nullptr;
  int ancestor_count = 0;
};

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
