/*
 * Builds the expected transcript texts, taking the notices and help from the program's own line
 * tables and spelling out the success, error and report wording here.
 */
#include "support/transcript.h"

#include "platform/operator_text.h"
#include "shell/texts.h"

namespace cvx::test {

std::string box_text(int count, const char* const* lines) { return operator_lines_as_text(count, lines); }

std::string notices() { return box_text(notice1_count, notice1_lines) + box_text(notice2_count, notice2_lines); }

std::string general_help() { return box_text(general_help_count, general_help_lines); }

const std::string success_box = "\nMessage Export Successful.  Exiting...\n\n";

std::string error_box(const std::string& message) { return "ERROR\n\n" + message + "\n"; }

std::string file_error_box(const std::string& path) { return "FILE ERROR\n\nUnable To Open File\n\n" + path + "\n"; }

std::string report(const std::string& text) { return "cvx: " + text + "\n"; }

// The complaint comes without prefix or line end, which report adds: "bad option" becomes "cvx:
// bad option" and a line end, then the hint.
std::string usage_report(const std::string& complaint) {
  return report(complaint) + "Try 'cvx --help' for more information.\n";
}

}  // namespace cvx::test
