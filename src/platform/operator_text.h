// Text for the operator: what the program tells the person running it besides the
// screen. Every message box hands its lines here as it shows them, saying what kind
// of box it is; the host decides who else reads them (standard error when nobody
// sees the screen, or once the screen is back for a box the screen could not hold).
#pragma once
#include <string>

namespace cvx {

enum class OperatorTextKind {
  notice,  // the start-up notices and the success box
  help,    // the general help and a command's help
  error,   // a box that reports an error: the run ends with the error status
};

struct OperatorText {
  OperatorTextKind kind = OperatorTextKind::notice;
  int count = 0;
  const char* const* lines = nullptr;  // the box's lines, code page 437
  bool drawn = false;                  // false: not on the screen (too big for it, or no memory)
  // An error's one line for standard error (code page 437, without the program's
  // name or a line end); nullptr for the other kinds.
  const char* error_line = nullptr;
};

// Passes the text to the host.
void tell_operator(const OperatorText& text);

// Lines as plain text: UTF-8, a line each, trailing blanks trimmed.
std::string operator_lines_as_text(int count, const char* const* lines);

}  // namespace cvx
