// The reading hint and the line writer change how much is fetched and how text is
// copied, never the bytes: each is checked against the plain operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "files/in_file.h"
#include "files/out_file.h"
#include "platform/cp437.h"
#include "platform/headless_host.h"
#include "support/fresh_pc.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

class DosFileHintsTest : public test::FreshPcTest {
 protected:
  TempDir dir;
};

std::string numbered_bytes(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 13 + i / 251) & 0xFF);
  return bytes;
}

struct ReadResult {
  std::string bytes;
  std::vector<std::size_t> counts;  // what each read gave
};

// Seek, optionally announce, then reads of the given sizes.
ReadResult read_with(const std::string& path, std::size_t buffer, int64_t at, std::size_t expect,
                     const std::vector<std::size_t>& reads) {
  ReadResult r;
  InFile* f = in_open(path.c_str());
  EXPECT_NE(f, nullptr);
  if (!f) return r;
  EXPECT_EQ(in_set_buffer(f, buffer), 0);
  char chunk[4096];
  // Something buffered first, as the text file has from the message before.
  in_read(f, chunk, 10);
  in_seek(f, at);
  if (expect) in_expect(f, expect);
  for (std::size_t n : reads) {
    std::size_t got = in_read(f, chunk, n);
    r.counts.push_back(got);
    r.bytes.append(chunk, got);
  }
  in_close(f);
  return r;
}

TEST_F(DosFileHintsTest, AnExpectationChangesNoByteAndNoOutcome) {
  const std::string bytes = numbered_bytes(6000);
  write_file(dir / "MSGTXT.BBS", bytes);
  const std::string path = dir / "MSGTXT.BBS";
  const struct {
    int64_t at;
    std::size_t expect;
    std::vector<std::size_t> reads;
  } cases[] = {
      {512, 768, {256, 256, 256}},       // exactly what was announced
      {512, 256, {256, 256, 256, 256}},  // more than announced
      {512, 5000, {256, 256, 256}},      // less, and more than a buffer
      {5632, 768, {256, 256, 256}},      // the file ends inside the announced blocks
      {5900, 256, {256, 256}},           // a short last block
      {0, 20, {256}},                    // inside what is buffered already
      {8000, 512, {256, 256}},           // past the end
      {1000, 3000, {1000, 2500, 100}},   // reads larger than the buffer
  };
  for (std::size_t buffer : {std::size_t{2048}, std::size_t{256}, std::size_t{100}}) {
    for (const auto& c : cases) {
      ReadResult plain = read_with(path, buffer, c.at, 0, c.reads);
      ReadResult hinted = read_with(path, buffer, c.at, c.expect, c.reads);
      EXPECT_EQ(hinted.counts, plain.counts) << "at " << c.at << ", expect " << c.expect << ", buffer " << buffer;
      EXPECT_EQ(hinted.bytes, plain.bytes) << "at " << c.at << ", expect " << c.expect << ", buffer " << buffer;
    }
  }
}

TEST_F(DosFileHintsTest, BufferedBytesAreShownAndPassedOverInPlace) {
  const std::string bytes = numbered_bytes(1000);
  write_file(dir / "MSGIDX.BBS", bytes);
  InFile* f = in_open((dir / "MSGIDX.BBS").c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(in_set_buffer(f, 300), 0);
  std::size_t available = 1;
  in_buffered(f, &available);
  EXPECT_EQ(available, 0u) << "nothing is read to show it";
  char first[3];
  ASSERT_EQ(in_read(f, first, 3), 3u);
  const unsigned char* shown = in_buffered(f, &available);
  ASSERT_EQ(available, 297u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown), available), bytes.substr(3, 297));
  in_skip(f, 290);
  EXPECT_EQ(in_tell(f), 293);
  in_skip(f, 50);  // no further than what is buffered
  EXPECT_EQ(in_tell(f), 300);
  char next[4];
  ASSERT_EQ(in_read(f, next, 4), 4u);
  EXPECT_EQ(std::string(next, 4), bytes.substr(300, 4));
  in_close(f);
}

// Runs of one character (separator lines) are copied as whole forms; anything else a
// character at a time. Either way the bytes are each character's UTF-8 form, CR left
// out, at every place a buffer can end.
TEST_F(DosFileHintsTest, UtfEightTextIsEachCharactersFormWhereverTheBufferEnds) {
  std::mt19937 random(5);
  std::string text, expected;
  for (int i = 0; i < 300; ++i) {
    const uint8_t pick[] = {'a', '\r', 0xCD, 0xC4, 0x82, 0xB3};
    uint8_t byte = pick[random() % 6];
    std::size_t run = random() % 3 ? 1 + random() % 4 : 1 + random() % 100;
    text.append(run, static_cast<char>(byte));
    if (byte == '\r') continue;
    const Utf8Form& form = utf8_form_of(byte);
    for (std::size_t k = 0; k < run; ++k) expected.append(form.bytes, form.length);
  }
  set_output_text(OutputText::utf8);
  for (std::size_t buffer : {std::size_t{7}, std::size_t{82}, std::size_t{300}, std::size_t{16384}}) {
    OutFile* f = out_create((dir / "UTF8.TXT").c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(out_set_buffer(f, buffer), 0);
    for (std::size_t at = 0; at < text.size(); at += 97) {
      ASSERT_EQ(out_write_crlf(f, text.data() + at, std::min<std::size_t>(97, text.size() - at)), 0);
    }
    ASSERT_EQ(out_close(f), 0);
    EXPECT_EQ(read_file(dir / "UTF8.TXT"), expected) << buffer;
  }
  set_output_text(OutputText::cp437);
}

// In UTF-8 too, where a line goes straight into the buffer with its line end when
// there is room for it, and through a piece at a time when there is not.
TEST_F(DosFileHintsTest, WrittenLinesAreTheBytesOfTextAndALineEnd) {
  std::mt19937 random(3);
  for (OutputText mode : {OutputText::cp437, OutputText::utf8}) {
    for (std::size_t buffer : {std::size_t{7}, std::size_t{82}, std::size_t{300}, std::size_t{16384}}) {
      set_output_text(mode);
      OutFile* lines = out_create((dir / "LINES.TXT").c_str());
      OutFile* plain = out_create((dir / "PLAIN.TXT").c_str());
      ASSERT_NE(lines, nullptr);
      ASSERT_NE(plain, nullptr);
      ASSERT_EQ(out_set_buffer(lines, buffer), 0);
      ASSERT_EQ(out_set_buffer(plain, buffer), 0);
      for (int i = 0; i < 400; ++i) {
        std::string text(random() % 90, 'x');
        for (char& ch : text) {
          ch = static_cast<char>(random() % 256);
          if (ch == '\n') ch = 'n';  // a line holds none
        }
        if (i % 3 == 0) {
          ASSERT_EQ(out_write(lines, "head\n", 5), 0);
          ASSERT_EQ(out_write(plain, "head\n", 5), 0);
        }
        ASSERT_EQ(out_write_line(lines, text.data(), text.size()), 0);
        std::string with_end = text + "\n";
        ASSERT_EQ(out_write(plain, with_end.data(), with_end.size()), 0);
      }
      ASSERT_EQ(out_close(lines), 0);
      ASSERT_EQ(out_close(plain), 0);
      EXPECT_EQ(read_file(dir / "LINES.TXT"), read_file(dir / "PLAIN.TXT")) << buffer;
    }
  }
  set_output_text(OutputText::cp437);
}

}  // namespace
}  // namespace cvx
