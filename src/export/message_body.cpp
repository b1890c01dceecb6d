#include "export/message_body.h"

#include "export/message_body_rules.h"

namespace cvx {

void reset_body(BodyState* s) {
  s->line[0] = '\0';
  s->line_length = 0;
  s->in_kludge = false;
  s->in_escape = false;
}

void decode_body(BodyState* s, const uint8_t* bytes, int count, bool include_kludges, BodyLines* lines) {
  body_rules::decode_body(s, bytes, count, include_kludges, lines);
}

void finish_body_lines(BodyState* s, BodyLines* lines) { body_rules::finish_body_lines(s, lines); }

}  // namespace cvx
