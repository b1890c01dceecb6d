// A text as its lines, for tests that read what a program wrote line by line.
#pragma once
#include <string>
#include <vector>

namespace cvx::test {

// Each line without its "\n"; what follows the last "\n" is no line.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

}  // namespace cvx::test
