/*
 * Passes warnings to the operator unless quiet is set, a setting looked up afresh at each call.
 */
#include "export/warnings.h"

#include "export/run_settings.h"
#include "platform/operator_text.h"

namespace cvx {

void warn(const std::string& text) {
  if (!run_settings().quiet) tell_operator_warning(text);
}

std::string warning_text(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

}  // namespace cvx
