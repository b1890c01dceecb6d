#include "platform/host_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace cvx {
namespace {

TEST(HostText, TheReverseTableGivesBackEveryByteOfTheUpperHalf) {
  for (int byte = 0x80; byte < 0x100; ++byte) {
    EXPECT_EQ(cp437_upper_byte_for(cp437_to_unicode(static_cast<uint8_t>(byte))), byte) << byte;
  }
  // The lower half's glyphs are no way in: ASCII stands for itself.
  for (char32_t c : {U'A', U'☺', U'⌂', U'€', U'¦'}) EXPECT_EQ(cp437_upper_byte_for(c), -1) << unsigned(c);
}

TEST(HostText, Utf8BecomesCodePage437OnlyWhenAllOfItFits) {
  struct Case {
    const char* text;
    int result;
    const char* cp437;  // what *cp437 holds afterwards
  } cases[] = {
      {"plain", 0, "plain"},
      {"Müller ½ ═", 0, "M\x81ller \xAB \xCD"},
      {"", 0, ""},
      {"Café €", -1, "Café €"},                      // € is not in the code page: the bytes stay
      {"😀", -1, "😀"},                                // four bytes, outside too
      {"M\x81ller", -2, "M\x81ller"},                // code page 437 bytes already
      {"\xC0\xAF", -2, "\xC0\xAF"},                  // an overlong "/"
      {"\xED\xA0\x80", -2, "\xED\xA0\x80"},          // a surrogate
      {"caf\xC3", -2, "caf\xC3"},                    // cut short
      {"\xF4\x90\x80\x80", -2, "\xF4\x90\x80\x80"},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_EQ(cp437_from_utf8(c.text, &out), c.result) << c.text;
    EXPECT_EQ(out, c.cp437) << c.text;
  }
}

TEST(HostText, HostTextIsShownWithAQuestionMarkForWhatTheCodePageLacks) {
  EXPECT_EQ(cp437_shown_for("/srv/café"), "/srv/caf\x82");
  EXPECT_EQ(cp437_shown_for("/srv/€uro"), "/srv/?uro");
  EXPECT_EQ(cp437_shown_for("caf\xE9/x"), "caf?/x");  // one "?" for a byte that is not UTF-8
}

TEST(HostText, HostTextQuotedForALineNeverHoldsAControlCharacter) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"/srv/café/€", "/srv/café/€"},
      {"a\x1b]0;owned\x07"
       "b\x7f",
       "a\\x1b]0;owned\\x07b\\x7f"},
      {"csi \xC2\x9B 31m", "csi \\xc2\\x9b 31m"},  // a C1 control in UTF-8
      {"caf\xE9 \x9B", "caf\\xe9 \\x9b"},          // bytes that are not UTF-8
      {"a\\x1b", "a\\\\x1b"},                      // a backslash cannot pose as a quoted byte
  };
  for (const Case& c : cases) EXPECT_EQ(visible_host_text(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace cvx
