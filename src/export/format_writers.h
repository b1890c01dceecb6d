// The writer of each output format, made in one place.
#pragma once
#include <memory>
#include <string>

#include "export/message_source.h"
#include "export/run_settings.h"
#include "formats/format_writer.h"
#include "shell/message_base.h"

namespace cvx {

struct ChosenWriter {
  std::unique_ptr<FormatWriter> writer;
  MessageDelivery deliver;  // the messages' way to it
};

// `domain`: the one asked for; empty: one made from the message-base directory.
ChosenWriter make_format_writer(ExportFormat format, const MessageBaseFiles& files, const std::string& domain);

}  // namespace cvx
