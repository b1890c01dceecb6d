#include "export/format_writers.h"

#include "export/message_domain.h"
#include "formats/jsonl_writer.h"
#include "formats/mbox_writer.h"
#include "formats/text_writer.h"

namespace cvx {

ChosenWriter make_format_writer(ExportFormat format, const MessageBaseFiles& files, const std::string& domain) {
  switch (format) {
    case ExportFormat::mbox:
      return {std::make_unique<MboxWriter>(domain.empty() ? message_base_domain(files) : domain),
              deliver_to<MboxWriter>};
    case ExportFormat::jsonl:
      return {std::make_unique<JsonlWriter>(), deliver_to<JsonlWriter>};
    case ExportFormat::text:
      break;
  }
  return {std::make_unique<TextWriter>(), deliver_to<TextWriter>};
}

}  // namespace cvx
