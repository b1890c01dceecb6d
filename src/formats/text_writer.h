// One exported message in the text form: the header block, then the body lines, then
// one empty line, in code page 437 with CR LF line ends (or the UTF-8 form of the
// output file).
#pragma once

#include "files/out_file.h"
#include "formats/format_writer.h"

namespace cvx {

struct TextWriter final : FormatWriter {
  OutFile* out = nullptr;
  void start_file(OutFile* file) override { out = file; }
  void begin_message(const ExportMessage& message) override;
  void line(const char* text, std::size_t n) override { out_write_line(out, text, n); }
  void end_message(bool complete) override;
};

}  // namespace cvx
