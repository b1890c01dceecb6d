// One exported message in the text form: the header block, then the body lines, then
// one empty line, in code page 437 with CR LF line ends (or the UTF-8 form of the
// output file).
#pragma once

#include "files/out_file.h"
#include "formats/format_writer.h"
#include "formats/message_body_rules.h"
#include "platform/utf8_output.h"

namespace cvx {

struct TextWriter final : FormatWriter {
  OutFile* out = nullptr;
  void start_file(OutFile* file) override {
    out = file;
    stops_ = file->utf8 ? body_rules::PlainLineStops::ascii : body_rules::PlainLineStops::rules;
  }
  void begin_message(const ExportMessage& message) override;
  void line(const char* text, std::size_t n) override { out_write_line(out, text, n); }
  void end_message(bool complete) override;

  // A short plain line straight into the file's buffer, where out_write_line would
  // copy it there without a flush: in UTF-8, only ASCII, which stays as it is.
  char* plain_line_room() {
    std::size_t needed = out->utf8 ? utf8_room(body_line_limit) + 1 : body_line_limit + 2;
    if (out->buffer_size - out->used < needed) return nullptr;
    return out->buffer + out->used;
  }
  void plain_line_made(char* room, std::size_t n) {
    if (out->utf8) {
      room[n] = '\n';
      out->used += n + 1;
      return;
    }
    room[n] = '\r';
    room[n + 1] = '\n';
    out->used += n + 2;
  }
  body_rules::PlainLineStops plain_line_stops() const { return stops_; }

 private:
  body_rules::PlainLineStops stops_ = body_rules::PlainLineStops::rules;
};

}  // namespace cvx
