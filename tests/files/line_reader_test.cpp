// A file read line by line: lines with and without their LF, across reads larger
// than the buffer, and a line longer than the reader takes, which is not read on.
#include "files/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_files.h"

namespace cvx {
namespace {

using test::TempDir;
using test::write_file;

// Every line the reader gives (each ended by "|" or, without its LF, by "$"), and
// how the reading ended.
std::string lines_of(const std::string& path, std::size_t longest, int* last) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  LineReader reader;
  reader.longest = longest;
  start_line_reader(&reader, fd);
  std::string seen;
  const char* text;
  std::size_t n;
  bool ended;
  while ((*last = next_line(&reader, &text, &n, &ended)) == line_read) {
    seen.append(text, n);
    seen += ended ? "|" : "$";
  }
  ::close(fd);
  return seen;
}

TEST(LineReader, LinesUpToTheLongestAreReadAndALongerOneEndsTheReading) {
  TempDir dir;
  std::string long_line(600 * 1024, 'x');  // more than one read's buffer
  struct Case {
    std::string text;
    std::size_t longest;
    std::string seen;
    int last;
  };
  const std::vector<Case> cases = {
      {"one\ntwo\n\nlast", longest_line, "one|two||last$", no_more_lines},
      {long_line + "\nend\n", longest_line, long_line + "|end|", no_more_lines},
      {"short\n" + long_line + "\nend\n", 1000, "short|", line_too_long},
      {"short\n" + long_line, 1000, "short|", line_too_long},
      {"short\n" + std::string(1001, 'y'), 1000, "short|", line_too_long},
      {"short\n" + std::string(1001, 'y') + "\nend\n", 1000, "short|", line_too_long},
      {"short\n" + std::string(1000, 'y'), 1000, "short|" + std::string(1000, 'y') + "$", no_more_lines},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    std::string path = dir / ("file" + std::to_string(i));
    write_file(path, cases[i].text);
    int last = 0;
    EXPECT_EQ(lines_of(path, cases[i].longest, &last), cases[i].seen);
    EXPECT_EQ(last, cases[i].last);
  }
}

}  // namespace
}  // namespace cvx
