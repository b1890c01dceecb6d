/*
 * Starts a body afresh, so no unfinished kludge or escape swallows its text.
 */
#include "formats/message_body.h"

namespace cvx {

void reset_body(BodyState* s) {
  s->line[0] = '\0';
  s->line_length = 0;
  s->in_kludge = false;
  s->in_escape = false;
}

}  // namespace cvx
