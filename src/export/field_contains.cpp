#include <cstring>

#include "export/export_engine.h"
#include "platform/ascii.h"

namespace cvx {

bool field_contains(int count, const char* chars, const char* pattern) {
  // Room for the largest field (72) and its terminator.
  char work[82];
  std::memset(work, 0, sizeof work);
  int length = field_length(count, chars);
  if (length > static_cast<int>(sizeof work) - 1) length = static_cast<int>(sizeof work) - 1;
  for (int i = 0; i < length; ++i) work[i] = ascii_upper(chars[i]);
  return std::strstr(work, pattern) != nullptr;
}

}  // namespace cvx
