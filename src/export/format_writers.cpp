#include "export/format_writers.h"

#include "export/message_writer.h"

namespace cvx {

std::unique_ptr<FormatWriter> make_format_writer(ExportFormat format, const MessageBaseFiles& /*files*/,
                                                 const std::string& /*domain*/) {
  switch (format) {
    case ExportFormat::text:
    case ExportFormat::mbox:
    case ExportFormat::jsonl:
      break;
  }
  return std::make_unique<TextWriter>();
}

}  // namespace cvx
