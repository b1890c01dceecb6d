/*
 * Carries one message from the base to its writer: begin_message, then block after block through
 * the body rules, whose lines go straight to the writer, and end_message last.
 */
#include "export/message_source.h"

#include "export/jsonl_writer.h"
#include "export/mbox_writer.h"
#include "export/message_body_rules.h"
#include "export/message_writer.h"

namespace cvx {
namespace {

template <class Writer>
int deliver(Writer* writer, const ExportMessage& message, bool include_kludges) {
  writer->begin_message(message);
  BodyState body;
  reset_body(&body);
  bool kludges = writer->wants_kludges();
  KludgeState kludge_state;
  MessageText text;
  start_message_text(*message.header, &text);
  while (more_message_text(text)) {
    const uint8_t* bytes;
    int length;
    // Text still pending from earlier blocks is not handed on here; the writer only learns that
    // the message is incomplete.
    if (next_message_text(&text, &bytes, &length) != 0) {
      writer->end_message(false);
      return -1;
    }
    // The body state outlives the block, so a line or escape sequence split between two blocks
    // carries on.
    body_rules::decode_body(&body, bytes, length, include_kludges, writer);
    if (kludges) find_kludges(&kludge_state, bytes, length, writer);
  }
  body_rules::finish_body_lines(&body, writer);
  if (kludges) finish_kludges(&kludge_state, writer);
  writer->end_message(true);
  return 0;
}

}  // namespace

// The cast is unchecked: the writer must really be of type Writer.
template <class Writer>
int deliver_to(FormatWriter* writer, const ExportMessage& message, bool include_kludges) {
  return deliver(static_cast<Writer*>(writer), message, include_kludges);
}

// The template's body is seen only here, so each writer type needs its own line.
template int deliver_to<TextWriter>(FormatWriter*, const ExportMessage&, bool);
template int deliver_to<MboxWriter>(FormatWriter*, const ExportMessage&, bool);
template int deliver_to<JsonlWriter>(FormatWriter*, const ExportMessage&, bool);

}  // namespace cvx
