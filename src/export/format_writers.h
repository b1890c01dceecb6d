// The writer of each output format, made in one place.
#pragma once
#include <memory>
#include <string>

#include "export/message_source.h"
#include "export/run_settings.h"
#include "formats/format_writer.h"

namespace cvx {

struct ChosenWriter {
  std::unique_ptr<FormatWriter> writer;
  MessageDelivery deliver;  // the messages' way to it
};

// `domain`: the one asked for; empty: default_message_domain.
ChosenWriter make_format_writer(ExportFormat format, const std::string& domain);

}  // namespace cvx
