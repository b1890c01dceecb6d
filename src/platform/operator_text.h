// Text for the operator: what the program tells the person running it besides the
// screen. Every message box hands its lines here as it shows them, saying what kind
// of box it is, and an error its one line for standard error in Unix form ("cvx: "
// and what failed). The host decides who reads what, and when: a terminal shows the
// boxes and keeps the lines until the screen is back, where they stay to be read; a
// headless run writes the boxes a script needs and the lines as they come.
#pragma once
#include <string>

namespace cvx {

enum class OperatorTextKind {
  notice,   // the start-up notices and the success box
  help,     // the general help and a command's help
  error,    // a box that reports an error: the run ends with the error status
  warning,  // no box: a line that names a mistake; the run goes on as it would
  report,   // no box: a line the operator asked for, saying what the run did
};

struct OperatorText {
  OperatorTextKind kind = OperatorTextKind::notice;
  int count = 0;
  const char* const* lines = nullptr;  // the box's lines, code page 437
  // An error's (or a warning's) one line for standard error, UTF-8 (the DOS paths in
  // it converted, host paths as they are), without the program's name or a line end;
  // nullptr for the other kinds. A help box that answers a command line it could not
  // use has one too: what was wrong, then a second line saying where to read more.
  const char* error_line = nullptr;
};

// Passes the text to the host.
void tell_operator(const OperatorText& text);
// An error's line alone, where no box can be shown.
void tell_operator_error_line(const char* error_line);
// A warning's line: "warning: " and the text.
void tell_operator_warning(const std::string& text);
// What a command line that cannot be used gets after its help: what was wrong, then
// the line that says where to read more.
std::string operator_usage_lines(const std::string& complaint);
// The whole line for standard error: "cvx: ", the text, a line end.
std::string operator_error_line(const char* error_line);

// Lines as plain text: UTF-8, a line each, trailing blanks trimmed.
std::string operator_lines_as_text(int count, const char* const* lines);

}  // namespace cvx
