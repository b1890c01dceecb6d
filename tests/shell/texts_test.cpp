/*
 * Pins the program's fixed screen texts to known wording and sizes. The first test compares chosen
 * lines with literal copies, then tells blank lines from filled ones by index, so that its checks
 * together cover indexes 0 to 14 of both notices. The second measures the longest lines and the
 * bottom bar's text against the widths they have to fit.
 */
#include "shell/texts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_host.h"
#include "shell/message_box.h"
#include "support/screen_probe.h"

namespace cvx {
namespace {

// Length in bytes of the longest of the first count lines, trailing blanks included; 0 when count
// is 0. Each entry read must be a non-null string.
std::size_t longest(const char* const* lines, int count) {
  std::size_t m = 0;
  for (int i = 0; i < count; ++i) m = std::max(m, std::string(lines[i]).size());
  return m;
}

TEST(TextsTest, QuotedLinesStandAsTheyAre) {
  // The program's own text, whatever the project's version (which --version gives).
  EXPECT_STREQ(product_line, "Corvane Message Tools 0.61");
  struct Line {
    const char* const* table;
    int index;  // from 0
    const char* text;
  };
  const Line quoted[] = {
      {notice1_lines, 1, "Corvane Message Tools 0.61"},
      {notice1_lines, 3, "Public Beta Release"},
      {notice1_lines, 6, "Independent Of The Corvane"},
      {notice1_lines, 7, "Development Team"},
      {notice2_lines, 0, "*NOTICE*    *NOTICE*    *NOTICE*    *NOTICE*    *NOTICE*    *NOTICE*"},
      {notice2_lines, 2, "This software package is currently undergoing Beta testing.  Please "},
      {notice2_lines, 3, "notify the author at the address below of any problems or errors you"},
      {notice2_lines, 4, "encounter.  The official public release of this product will be in a"},
      {notice2_lines, 5, "few weeks, sometime in November.  The author is continuously adding "},
      {notice2_lines, 6, "new functionality to this package to provide more versatile use of a"},
      {notice2_lines, 7, "single product.  If you are not in the United States, and would like"},
      {notice2_lines, 9, "the address listed below.  Thank you for your interest in CVX.     "},
      {notice2_lines, 14, "9600+ FREQ Magic Name: CVX"},
      {general_help_lines, 0, "CVX - Corvane Message Tools - Help Information"},
      {general_help_lines, 1, "                                                                      "},
      {general_help_lines, 2, "Enter CVX <cmd>, where <cmd> is one of the following:"},
      {general_help_lines, 4, "EXPORT - Export selected messages to text file(s)"},
  };
  for (const Line& l : quoted) EXPECT_STREQ(l.table[l.index], l.text);

  for (int i : {0, 2, 4, 8, 11, 14}) EXPECT_STREQ(notice1_lines[i], "") << "notice 1 line " << i + 1;
  for (int i : {1, 10, 11}) EXPECT_STREQ(notice2_lines[i], "") << "notice 2 line " << i + 1;
  EXPECT_STREQ(general_help_lines[3], "");
  // Whatever follows the EXPORT line must be empty, so adding a help line means changing this test
  // too.
  for (int i = 5; i < general_help_count; ++i) EXPECT_STREQ(general_help_lines[i], "") << "help line " << i + 1;
  for (int i : {5, 9, 10, 12, 13}) EXPECT_STRNE(notice1_lines[i], "") << "notice 1 line " << i + 1;
  for (int i : {8, 12, 13}) EXPECT_STRNE(notice2_lines[i], "") << "notice 2 line " << i + 1;
}

TEST(TextsTest, BoxWidthsAndTheBottomBar) {
  EXPECT_EQ(longest(notice2_lines, notice2_count), 68u);  // a 72-column box
  EXPECT_EQ(longest(general_help_lines, general_help_count), 70u);
  // With the same four extra columns as the 72-column box, a 76-character line would just fill 80.
  EXPECT_LE(longest(notice1_lines, notice1_count), 76u);
  // Our own wording: plain ASCII, so that the right-aligned bar text is counted whole,
  // and it leaves room for the product line on 80 columns.
  {
    const char* text = maker_notice;
    std::string s = text;
    // A character outside ASCII takes several bytes in UTF-8, each with the top bit set, and
    // size() would count it more than once.
    for (char ch : s) EXPECT_EQ(static_cast<unsigned char>(ch) & 0x80, 0);
    // The product line has 26 characters, so at most 48 are left for the notice: 26 + 48 = 74.
    EXPECT_LE(s.size() + std::string(product_line).size(), 74u);
  }
}

}  // namespace
}  // namespace cvx
