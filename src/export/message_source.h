// The one way from a message of the base to a writer: the message's text read
// block by block, run through the body rules, its kludge lines picked out when the
// writer wants them, and each piece handed on.
#pragma once

#include "export/format_writer.h"

namespace cvx {

// The message to the writer; 0, or -1 when a text block could not be read whole
// (the writer is then told that the message is incomplete).
using MessageDelivery = int (*)(FormatWriter* writer, const ExportMessage& message, bool include_kludges);

// For a writer of this type alone (TextWriter, MboxWriter, JsonlWriter): its lines
// then go to it without a virtual call, which the formats' speed needs.
template <class Writer>
int deliver_to(FormatWriter* writer, const ExportMessage& message, bool include_kludges);

}  // namespace cvx
