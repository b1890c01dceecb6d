// An ISO 8859-1 locale of our own, for runs in a charset other than UTF-8.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace cvx::test {

// The locale's name, to be set in LC_ALL with LOCPATH set to latin1_locale_path().
inline constexpr const char* latin1_locale = "en_US.ISO-8859-1";
// The directory that holds it, built with localedef the first time; "" when it cannot
// be built (no localedef, or no charmaps on this machine).
const std::string& latin1_locale_path();

}  // namespace cvx::test

// In a test that needs the locale: ends the test where it cannot be built, as a
// failure on CI (which installs what localedef needs) and skipped elsewhere.
#define CVX_NEED_LATIN1_LOCALE()                                                                      \
  do {                                                                                                \
    if (cvx::test::latin1_locale_path().empty()) {                                                    \
      if (std::getenv("CI")) FAIL() << "no ISO 8859-1 locale: localedef or the charmaps are missing"; \
      GTEST_SKIP() << "localedef cannot build an ISO 8859-1 locale here";                             \
    }                                                                                                 \
  } while (0)
