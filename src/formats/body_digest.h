// A digest of a message's body as the body rules make it: each line's code page 437
// text followed by LF, through xxHash's 128-bit XXH3 (fast enough that an update reads
// a whole archive and the whole base in little more than an export's time). The same body
// gives the same digest from the base and from an archive of any format, so that an
// update can tell a message the archive holds without keeping its text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "formats/message_body.h"

namespace cvx {

struct BodyDigest {
  uint8_t bytes[16] = {};
  bool operator==(const BodyDigest& other) const { return std::memcmp(bytes, other.bytes, sizeof bytes) == 0; }
};

// Gathers a body's lines, as the body rules hand them over or as an archive reader
// decodes them, and gives their digest.
struct BodyDigester final : BodyLines {
  std::string text;  // the lines so far, each with its LF; kept for its room
  void line(const char* chars, std::size_t n) override {
    text.append(chars, n);
    text.push_back('\n');
  }
  void clear() { text.clear(); }
  BodyDigest digest() const;
};

BodyDigest digest_of_body_text(const char* text, std::size_t n);

}  // namespace cvx
