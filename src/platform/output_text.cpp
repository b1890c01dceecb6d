/*
 * Reads the output text setting and keeps it for the whole program, cp437 until set_output_text
 * changes it.
 */
#include "platform/output_text.h"

#include <strings.h>

namespace cvx {
namespace {

OutputText current = OutputText::cp437;

}  // namespace

// On -1, *text keeps what the caller had there.
int output_text_named(const char* value, OutputText* text) {
  if (!value || !*value || strcasecmp(value, "cp437") == 0) *text = OutputText::cp437;
  else if (strcasecmp(value, "utf8") == 0 || strcasecmp(value, "utf-8") == 0) *text = OutputText::utf8;
  else return -1;
  return 0;
}

void set_output_text(OutputText text) { current = text; }

OutputText output_text() { return current; }

}  // namespace cvx
