// The byte rules of a message's text: kludge lines, line feeds, soft returns, NUL
// and escape sequences dropped, the rest re-flowed into lines of at most 80
// characters, each line handed on as soon as it is made. The same lines for every
// format; a block boundary is invisible. The rules themselves are in
// message_body_rules.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace cvx {

constexpr int body_line_limit = 80;

// Where the lines of a body go: a line is code page 437 text without its line end.
struct BodyLines {
  virtual void line(const char* text, std::size_t n) = 0;

 protected:
  ~BodyLines() = default;
};

struct BodyState {
  char line[90];  // the pending output line; never more than 80 characters
  uint16_t line_length;
  bool in_kludge;
  bool in_escape;
};

void reset_body(BodyState* state);

}  // namespace cvx
