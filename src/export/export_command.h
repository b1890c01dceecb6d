// The EXPORT command: its options into the export criteria, then the export inside
// the progress window and the success box.
#pragma once
#include <vector>

namespace cvx {

// How the command ended; the program turns it into the exit status.
enum class ExportOutcome {
  exported,          // the success box was shown (Esc may have stopped the export early)
  error_shown,       // an error box was shown
  unusable_command,  // the help, or the box saying no output name was given
};

// The arguments after the command word. Everything it has to say goes in a box, or
// in a warning; `named` holds arguments that a warning before it has named already.
ExportOutcome run_export_command(int argc, const char* const* argv, const std::vector<const char*>& named = {});

}  // namespace cvx
