// One exported message in the text form: the header block, then the body lines, then
// one empty line, in code page 437 with CR LF line ends (or the UTF-8 form of the
// output file).
#pragma once
#include <cstdint>

#include "export/format_writer.h"
#include "export/message_body.h"
#include "export/records.h"
#include "platform/out_file.h"

namespace cvx {

struct TextWriter final : FormatWriter {
  OutFile* out = nullptr;
  void start_file(OutFile* file) override { out = file; }
  void begin_message(const ExportMessage& message) override;
  void line(const char* text, std::size_t n) override { out_write_line(out, text, n); }
  void end_message(bool complete) override;
};

// Writes the header block of a message at `position` of `count` on its board.
void write_header_block(OutFile* out, const MsgHeader& header, const BoardRecord& board, unsigned position,
                        unsigned count);
// The body rules with their lines written to the file.
void write_body_bytes(OutFile* out, BodyState* state, const uint8_t* bytes, int count, bool include_kludges);
// After the last block: a line still pending (outside a kludge), then the empty line.
void finish_body(OutFile* out, BodyState* state);

// Results of write_message.
constexpr int write_text_unreadable = -1;  // a text block could not be read whole
constexpr int write_output_failed = -2;    // a write to the output file failed

// One message of the open base in the text form, read through the message source
// (message_source.cpp). 0, write_output_failed (checked first) or write_text_unreadable.
int write_message(OutFile* out, const MsgHeader& header, const BoardRecord& board, unsigned position, unsigned count,
                  bool include_kludges);

}  // namespace cvx
