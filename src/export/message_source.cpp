#include "export/message_source.h"

#include <cstring>

#include "formats/jsonl_writer.h"
#include "formats/mbox_writer.h"
#include "formats/message_body_rules.h"
#include "formats/text_writer.h"

namespace cvx {
namespace {

template <int capacity>
StoredText stored_text(const PrefixedText<capacity>& field) {
  return {field.chars, static_cast<std::size_t>(field_length(field))};
}

}  // namespace

ExportMessage cut_to_text(const SourceMessage& m) {
  const MsgHeader& h = *m.header;
  return {h.number,
          h.prev_reply,
          h.next_reply,
          stored_text(h.date_text),
          stored_text(h.time_text),
          stored_text(h.from_name),
          stored_text(h.to_name),
          stored_text(h.subject),
          m.board_number,
          stored_text(m.board->name),
          m.position,
          m.count,
          m.id,
          m.ancestor_ids,
          m.ancestor_count,
          m.id_suffix};
}

MessageIdFields id_fields_of(const MsgHeader& h, int board_number) {
  return {board_number,           stored_text(h.date_text), stored_text(h.time_text), stored_text(h.from_name),
          stored_text(h.to_name), stored_text(h.subject)};
}

namespace {

// A message's text blocks are gathered into one run of text, so that a line that goes
// on into the next block is one line to the body rules, and a sink that takes short
// lines in place finds room to read ahead at the run's end.
struct GatheredText {
  static constexpr std::size_t most = 64 * 255;
  uint8_t bytes[most + body_line_limit];
  std::size_t used = 0;
};

template <class Writer>
void decode_gathered(GatheredText* text, BodyState* body, KludgeState* kludge_state, bool include_kludges, bool kludges,
                     Writer* writer) {
  if (text->used == 0) return;
  int count = static_cast<int>(text->used);
  // What is read past the text is never taken for it; zeros keep it from being
  // anything unknown.
  std::memset(text->bytes + text->used, 0, body_line_limit);
  body_rules::decode_body(body, text->bytes, count, text->used + body_line_limit, include_kludges, writer);
  if (kludges) find_kludges(kludge_state, text->bytes, count, writer);
  text->used = 0;
}

template <class Writer>
int deliver(Writer* writer, const SourceMessage& message, bool include_kludges) {
  writer->begin_message(cut_to_text(message));
  BodyState body;
  reset_body(&body);
  bool kludges = writer->wants_kludges();
  KludgeState kludge_state;
  GatheredText gathered;
  MessageText text;
  start_message_text(*message.header, &text);
  while (more_message_text(text)) {
    const uint8_t* bytes;
    int length;
    if (next_message_text(&text, &bytes, &length) != 0) {
      decode_gathered(&gathered, &body, &kludge_state, include_kludges, kludges, writer);
      writer->end_message(false);
      return -1;
    }
    if (GatheredText::most - gathered.used < static_cast<std::size_t>(length)) {
      decode_gathered(&gathered, &body, &kludge_state, include_kludges, kludges, writer);
    }
    std::memcpy(gathered.bytes + gathered.used, bytes, static_cast<std::size_t>(length));
    gathered.used += static_cast<std::size_t>(length);
  }
  decode_gathered(&gathered, &body, &kludge_state, include_kludges, kludges, writer);
  body_rules::finish_body_lines(&body, writer);
  if (kludges) finish_kludges(&kludge_state, writer);
  writer->end_message(true);
  return 0;
}

}  // namespace

int digest_source_body(const SourceMessage& message, BodyDigests* scratch, BodyDigest* plain,
                       BodyDigest* with_kludges) {
  scratch->plain.clear();
  scratch->with_kludges.clear();
  BodyState body, kludged;
  reset_body(&body);
  // Up to the first kludge mark both read alike: the second starts from the first's
  // state there, so a text without kludges is read once.
  bool marked = false;
  MessageText text;
  start_message_text(*message.header, &text);
  while (more_message_text(text)) {
    const uint8_t* bytes;
    int length;
    if (next_message_text(&text, &bytes, &length) != 0) return -1;
    if (!marked && std::memchr(bytes, 1, static_cast<std::size_t>(length))) {
      marked = true;
      kludged = body;
      scratch->with_kludges.text = scratch->plain.text;
    }
    body_rules::decode_body(&body, bytes, length, false, &scratch->plain);
    if (marked) body_rules::decode_body(&kludged, bytes, length, true, &scratch->with_kludges);
  }
  body_rules::finish_body_lines(&body, &scratch->plain);
  *plain = scratch->plain.digest();
  if (marked) {
    body_rules::finish_body_lines(&kludged, &scratch->with_kludges);
    *with_kludges = scratch->with_kludges.digest();
  } else {
    *with_kludges = *plain;
  }
  return 0;
}

template <class Writer>
int deliver_to(FormatWriter* writer, const SourceMessage& message, bool include_kludges) {
  return deliver(static_cast<Writer*>(writer), message, include_kludges);
}

template int deliver_to<TextWriter>(FormatWriter*, const SourceMessage&, bool);
template int deliver_to<MboxWriter>(FormatWriter*, const SourceMessage&, bool);
template int deliver_to<JsonlWriter>(FormatWriter*, const SourceMessage&, bool);

}  // namespace cvx
