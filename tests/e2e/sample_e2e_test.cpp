// The bundled sample base, exported as `make run` does, gives clean text.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::read_file;
using test::run_binary;
using test::TempDir;

// Makes the sample base in a temporary directory, exports all its boards from there with CV and
// drive C both set to the base, then checks the output file line by line.
TEST(SampleEndToEnd, TheSampleExportsToLinesOfPlainTextNoLongerThanEighty) {
  TempDir dir;
  std::string base = dir / "base";
  ASSERT_EQ(test::make_sample_base(base), 0);
  auto r = run_binary(test::cvx_binary, {"EXPORT", "-B", "*", "-OUT", "SAMPLE.TXT"},
                      {{"CV", base.c_str()}, {"CVX_DRIVE_C", base.c_str()}}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = read_file(dir / "SAMPLE.TXT");
  ASSERT_GT(text.size(), 5000u);

  int messages = 0, lines = 0;
  // Here at stands at the start of a line, so a file that ends in CR LF leaves it equal to
  // text.size() and ends the loop.
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "a last line without CR LF";
    std::string line = text.substr(at, end - at);
    EXPECT_LE(line.size(), 80u) << line;
    for (char c : line) {
      // Where char is signed, 0x8D would be negative and never match without this cast.
      unsigned char u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u != 1 && u != 27 && u != 0x8D && u != '\r' && u != '\n' && u != 0)
          << "byte " << int(u) << " in " << line;
    }
    // Position 0 ties the match to the line's start, so a mention further along is not counted.
    if (line.rfind("Message : #", 0) == 0) ++messages;
    ++lines;
    at = end + 2;
  }
  // Every live message of the sample, the deleted one left out.
  EXPECT_EQ(messages, 21);
  EXPECT_EQ(text.find("deleted and is never exported"), std::string::npos);
  EXPECT_NE(text.find("Replies : #1 <--> #5"), std::string::npos);
  EXPECT_NE(text.find("Bonjour \x85 tous!"), std::string::npos);  // code page 437
}

}  // namespace
}  // namespace cvx
