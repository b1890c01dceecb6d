// One exported message: the header block, then the text re-flowed into lines of at
// most 80 characters without kludges, line feeds, soft returns and escape sequences.
#pragma once
#include <cstdint>

#include "export/records.h"
#include "platform/dos_file.h"

namespace cvx {

constexpr int body_line_limit = 80;

struct BodyState {
  char line[90];  // the pending output line; never more than 80 characters
  uint16_t line_length;
  bool in_kludge;
  bool in_escape;
};

void reset_body(BodyState* state);
// Writes the header block of a message at `position` of `count` on its board.
void write_header_block(OutFile* out, const MsgHeader& header, const BoardRecord& board, unsigned position,
                        unsigned count);
// Runs text bytes through the body rules; a block boundary is invisible.
void write_body_bytes(OutFile* out, BodyState* state, const uint8_t* bytes, int count, bool include_kludges);
// With 80 characters pending: out up to and including the last blank, or all of them.
void wrap_line(OutFile* out, BodyState* state);
// After the last block: a line still pending (outside a kludge), then the empty line.
void finish_body(OutFile* out, BodyState* state);

// Results of write_message.
constexpr int write_text_unreadable = -1;  // a text block could not be read whole
constexpr int write_output_failed = -2;    // a write to the output file failed

// Header block, body from the message's text blocks, then one empty line. 0,
// write_output_failed (checked first) or write_text_unreadable.
int write_message(OutFile* out, const MsgHeader& header, const BoardRecord& board, unsigned position,
                  unsigned count, bool include_kludges);

}  // namespace cvx
