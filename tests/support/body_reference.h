// The byte rules of a message's text taken literally, one byte after another, into
// text with "\n" line ends: what the body writer, with its runs and buffers, must
// come to. Shared by the export's tests and the body's fuzz target.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cvx::test {

struct BodyReference {
  bool include_kludges = false;
  std::string out, line;
  bool in_kludge = false, in_escape = false;

  // A full line breaks after its last blank, or where it is when it has none.
  void wrap() {
    std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos) {
      out += line + "\n";
      line.clear();
      return;
    }
    out += line.substr(0, blank + 1) + "\n";
    line.erase(0, blank + 1);
  }

  void byte(uint8_t b) {
    switch (b) {
      case 13:
        if (!in_kludge) {
          out += line + "\n";
          line.clear();
        }
        in_kludge = false;
        return;
      case 1:
        if (!include_kludges) in_kludge = true;
        return;
      case 10:
      case 141:
        return;
      case 27:
        in_escape = true;
        return;
      default:
        break;
    }
    if (in_escape) {
      bool letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
      if (letter || b == ' ') in_escape = false;
      if (b != ' ') return;
    }
    if (in_kludge || b == 0) return;
    line.push_back(static_cast<char>(b));
    if (line.size() == 80) wrap();
  }

  // The end of the text: the line still pending (unless a kludge line), then the blank
  // line after every message.
  void finish() {
    if (!line.empty() && !in_kludge) out += line + "\n";
    out += "\n";
  }
};

}  // namespace cvx::test
