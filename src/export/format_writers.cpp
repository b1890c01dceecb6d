#include "export/format_writers.h"

#include "formats/jsonl_writer.h"
#include "formats/mbox_writer.h"
#include "formats/message_id.h"
#include "formats/text_writer.h"

namespace cvx {

ChosenWriter make_format_writer(ExportFormat format, const std::string& domain) {
  std::string archive_domain = domain.empty() ? std::string(default_message_domain) : domain;
  switch (format) {
    case ExportFormat::mbox:
      return {std::make_unique<MboxWriter>(archive_domain), deliver_to<MboxWriter>};
    case ExportFormat::maildir:
      return {std::make_unique<MboxWriter>(archive_domain, MailForm::maildir), deliver_to<MboxWriter>};
    case ExportFormat::jsonl:
      return {std::make_unique<JsonlWriter>(archive_domain), deliver_to<JsonlWriter>};
    case ExportFormat::text:
      break;
  }
  return {std::make_unique<TextWriter>(), deliver_to<TextWriter>};
}

}  // namespace cvx
