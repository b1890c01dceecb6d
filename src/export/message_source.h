// The one way from a message of the base to a writer: the message's text read
// block by block, run through the body rules, its kludge lines picked out when the
// writer wants them, and each piece handed on.
#pragma once

#include "export/format_writer.h"

namespace cvx {

// The message to the writer; 0, or -1 when a text block could not be read whole
// (the writer is then told that the message is incomplete).
int deliver_message(FormatWriter* writer, const ExportMessage& message, bool include_kludges);
// The same for the text writer, whose lines then need no virtual call: the text
// export is the one measured against the PC's.
struct TextWriter;
int deliver_text_message(TextWriter* writer, const ExportMessage& message, bool include_kludges);

}  // namespace cvx
