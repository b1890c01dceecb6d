#include "platform/utf8_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.h"

namespace cvx {
namespace {

std::string utf8_of(const std::string& text) {
  std::vector<char> room(utf8_room(text.size()));
  char* end = convert_to_utf8(room.data(), text.data(), text.size());
  return std::string(room.data(), end);
}

// Text is taken sixteen bytes at a time, its end in other ways than its middle: each
// byte, at every place of texts of every length up to three runs, has its one form.
TEST(Utf8Output, EveryByteHasItsFormWhereverItStands) {
  for (int b = 0; b < 256; ++b) {
    const Utf8Form& form = utf8_form_of(static_cast<uint8_t>(b));
    std::string expected_form = b == '\r' ? "" : std::string(form.bytes, form.length);
    for (std::size_t length = 1; length <= 48; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(b);
        ASSERT_EQ(utf8_of(text), std::string(at, 'a') + expected_form + std::string(length - 1 - at, 'a'))
            << "byte " << b << " at " << at << " of " << length;
      }
    }
  }
}

TEST(Utf8Output, RunsOfOneCharacterAndPlainTextKeepTheirLength) {
  EXPECT_EQ(utf8_of(std::string(79, '\xCD')), [] {
    std::string s;
    for (int i = 0; i < 79; ++i) s += "\u2550";
    return s;
  }());
  EXPECT_EQ(utf8_of(std::string(37, 'x') + "\r"), std::string(37, 'x'));
  EXPECT_EQ(utf8_of(""), "");
}

}  // namespace
}  // namespace cvx
