// A host file read from its start line by line, in large reads, so that a file of
// any size costs no more memory than its longest line; a line longer than any that
// CVX writes is not read whole, so that a file that is no archive (one without line
// ends) never costs memory for all of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cvx {

// Past the longest line CVX writes: a JSON Lines message of 65,535 text blocks, each
// byte escaped in six, is about 100 MB.
constexpr std::size_t longest_line = std::size_t{256} << 20;

struct LineReader {
  int fd = -1;
  std::unique_ptr<char[]> buffer;
  std::size_t capacity = 0;
  std::size_t start = 0;               // the next line's first byte
  std::size_t end = 0;                 // past the bytes read
  bool at_end = false;                 // the file gave no more
  uint64_t offset = 0;                 // the file position of buffer[start]
  int error = 0;                       // errno of a failed read
  uint64_t left = 0;                   // bytes it may still read
  std::size_t longest = longest_line;  // the longest line it reads
};

// Reads the open file from where it stands, at most `limit` bytes of it; the
// descriptor stays the caller's.
void start_line_reader(LineReader* reader, int fd, uint64_t limit = UINT64_MAX);

enum LineRead { line_read = 1, no_more_lines = 0, line_read_failed = -1, line_too_long = -2 };

// The next line without its LF; *ended is false for a last line that has none. The
// text stays valid up to the next call. *at (when given) gets the line's offset.
// line_too_long for a line of more than reader->longest bytes, which is not read on.
int next_line(LineReader* reader, const char** text, std::size_t* n, bool* ended, uint64_t* at = nullptr);

}  // namespace cvx
