// A stored field's text as the formats get it from the export.
#pragma once
#include <cstddef>

namespace cvx {

// Its bytes up to its count or its first NUL, code page 437.
struct StoredText {
  const char* chars;
  std::size_t length;
};

}  // namespace cvx
