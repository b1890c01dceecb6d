// Text as a text-mode write puts it in a file: each "\n" as CR LF. Header-only, so
// that the fuzz targets use it too.
#pragma once
#include <string>

namespace cvx::test {

inline std::string crlf(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

}  // namespace cvx::test
