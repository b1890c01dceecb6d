// The kludge lines of a message's text, whether or not they stay in its body: the
// bytes after a kludge mark (byte 1) up to the next carriage return or the end of
// the text, with line feeds, soft returns and NUL left out. A mark inside a kludge
// line starts the next one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cvx {

struct KludgeLines {
  virtual void kludge_line(const char* text, std::size_t n) = 0;

 protected:
  ~KludgeLines() = default;
};

struct KludgeState {
  bool in_kludge = false;
  std::string line;  // the kludge line being gathered
};

void find_kludges(KludgeState* state, const uint8_t* bytes, int count, KludgeLines* lines);
// At the end of the text: a kludge line still open ends there.
void finish_kludges(KludgeState* state, KludgeLines* lines);

}  // namespace cvx
