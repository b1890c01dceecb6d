// The writer of each output format, made in one place.
#pragma once
#include <memory>
#include <string>

#include "export/format_writer.h"
#include "export/run_settings.h"
#include "shell/message_base.h"

namespace cvx {

// `domain`: the one asked for; empty: one made from the message-base directory.
std::unique_ptr<FormatWriter> make_format_writer(ExportFormat format, const MessageBaseFiles& files,
                                                 const std::string& domain);

}  // namespace cvx
