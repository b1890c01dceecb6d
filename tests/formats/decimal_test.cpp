/*
 * Holds put_decimal to snprintf's "%ld" on values around changes of digit count and at both ends
 * of long.
 */
#include "formats/decimal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

namespace cvx {
namespace {

TEST(Decimal, NumbersAreWrittenAsPrintfWritesThem) {
  for (long value : {0L,     7L,      9L,       10L, 42L,  99L,  100L,  101L,    999L,     1000L,   32767L,
                     65535L, 100000L, 1234567L, -1L, -10L, -99L, -100L, -32768L, LONG_MAX, LONG_MIN}) {
    char made[24];
    char* end = put_decimal(made, value);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%ld", value);
    // The text runs from made to the returned end, so no terminating NUL is needed.
    EXPECT_EQ(std::string(made, end), expected) << value;
  }
}

}  // namespace
}  // namespace cvx
