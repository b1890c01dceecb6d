#include "formats/decimal.h"

#include <cstring>

namespace cvx {

char* put_decimal(char* at, long value) {
  char digits[24];
  char* d = digits + sizeof digits;
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    *--d = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--d = '-';
  std::size_t n = static_cast<std::size_t>(digits + sizeof digits - d);
  std::memcpy(at, d, n);
  return at + n;
}

}  // namespace cvx
