/*
 * Passes a warning on to the operator unless quiet is set at that moment.
 */
#include "export/warnings.h"

#include "export/run_settings.h"
#include "platform/operator_text.h"

namespace cvx {

void warn(const std::string& text) {
  if (!run_settings().quiet) tell_operator_warning(text);
}

}  // namespace cvx
