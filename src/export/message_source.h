// The one way from a message of the base to a writer: the message's text read
// block by block, run through the body rules, its kludge lines picked out when the
// writer wants them, and each piece handed on.
#pragma once

#include <cstdint>

#include "formats/body_digest.h"
#include "formats/format_writer.h"
#include "records/records.h"

namespace cvx {

// A message that passed the selection, as the engine found it in the base.
struct SourceMessage {
  const MsgHeader* header;
  const BoardRecord* board;
  int board_number;
  unsigned position;  // from 1, among the board's live entries
  unsigned count;     // the board's entry of the active counts
  // Only for a writer that wants IDs: its own stem and those of the ancestors it
  // names, the root first and the parent last.
  MessageIdStem id{};
  const MessageIdStem* ancestor_ids = nullptr;
  int ancestor_count = 0;
  uint32_t id_suffix = 0;  // ExportMessage's
};

// The message to the writer, its fields cut to their text once; 0, or -1 when a text
// block could not be read whole (the writer is then told that the message is
// incomplete).
using MessageDelivery = int (*)(FormatWriter* writer, const SourceMessage& message, bool include_kludges);

// The message as a writer gets it: each field's text up to its count or first NUL.
ExportMessage cut_to_text(const SourceMessage& message);
// The fields of a header that make its ID, cut the same way, for a message on
// `board_number`.
MessageIdFields id_fields_of(const MsgHeader& header, int board_number);

// The digests of the message's body as the body rules make it, without its kludge
// lines and with them (the same when it has none); 0, or -1 when a text block could
// not be read whole. `scratch` keeps its room from message to message.
struct BodyDigests {
  BodyDigester plain, with_kludges;
};
int digest_source_body(const SourceMessage& message, BodyDigests* scratch, BodyDigest* plain, BodyDigest* with_kludges);

// For a writer of this type alone (TextWriter, MboxWriter, JsonlWriter): its lines
// then go to it without a virtual call, which the formats' speed needs.
template <class Writer>
int deliver_to(FormatWriter* writer, const SourceMessage& message, bool include_kludges);

}  // namespace cvx
