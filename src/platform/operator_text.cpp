/*
 * Hands messages for the operator to the host, errors and warnings as a single line without a box,
 * and formats such text for plain output.
 */
#include "platform/operator_text.h"

#include "platform/cp437.h"
#include "platform/host.h"

namespace cvx {

void tell_operator(const OperatorText& text) { host().operator_text(text); }

void tell_operator_error_line(const char* error_line) {
  tell_operator({OperatorTextKind::error, 0, nullptr, error_line});
}

void tell_operator_warning(const std::string& text) {
  std::string line = "warning: " + text;
  // The pointer is into a local string, good only until this call returns.
  tell_operator({OperatorTextKind::warning, 0, nullptr, line.c_str()});
}

std::string operator_usage_lines(const std::string& complaint) {
  return complaint + "\nTry 'cvx --help' for more information.";
}

std::string operator_error_line(const char* error_line) { return std::string("cvx: ") + error_line + "\n"; }

std::string operator_lines_as_text(int count, const char* const* lines) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = cp437_to_utf8(lines[i] ? lines[i] : "");
    // For an empty or all-blank line the search gives npos, and npos + 1 wraps to 0, so everything
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace cvx
