#include "formats/decimal.h"

#include <cstring>

namespace cvx {
namespace {

// "00" to "99": two digits a division, since every message writes several numbers.
constexpr struct DigitPairs {
  char of[200];
  constexpr DigitPairs() : of() {
    for (int n = 0; n < 100; ++n) {
      of[2 * n] = static_cast<char>('0' + n / 10);
      of[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
  }
} digit_pairs;

}  // namespace

char* put_decimal(char* at, long value) {
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  if (value < 0) *at++ = '-';
  // Written from its last digit back, straight where it goes.
  int digits = 1;
  for (unsigned long rest = magnitude; rest >= 10; rest /= 10) ++digits;
  char* end = at + digits;
  char* d = end;
  while (magnitude >= 100) {
    unsigned long pair = magnitude % 100;
    magnitude /= 100;
    d -= 2;
    std::memcpy(d, digit_pairs.of + 2 * pair, 2);
  }
  if (magnitude >= 10) {
    d -= 2;
    std::memcpy(d, digit_pairs.of + 2 * magnitude, 2);
  } else {
    *--d = static_cast<char>('0' + magnitude);
  }
  return end;
}

}  // namespace cvx
