/*
 * Checks InFile and OutFile on files in a temporary directory. On the reading side, bytes and
 * positions must not depend on the buffer's size, on a change of it half way or on seeks. On the
 * writing side, an LF comes out as CR LF, and an existing file is found in another case and
 * emptied in place. Output waits in a buffer, so a write error may surface only at out_close. The
 * last tests make an allocation fail and expect the file to go on working.
 */
#include "files/in_file.h"
#include "files/out_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/headless_host.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::list_dir;
using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

class DosFileTest : public test::FreshPcTest {
 protected:
  TempDir dir;
  void SetUp() override {
    // The base class sets up first. A fatal failure in SetUp makes gtest skip the test body, which
    // would otherwise build its paths on an empty directory name.
    FreshPcTest::SetUp();
    ASSERT_FALSE(dir.path.empty());
  }
};

// The i / 256 term shifts each block of 256 by one, since i * 7 alone repeats after 256 bytes:
// byte 0 is 0 and byte 256 is 1. Data taken from the wrong block therefore differs.
std::string pattern(std::size_t n) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

TEST_F(DosFileTest, BbsFilesAreOpenedForReadingOnly) {
  write_file(dir / "MSGIDX.BBS", "abc");
  InFile* f = in_open((dir / "msgidx.bbs").c_str());
  ASSERT_NE(f, nullptr);
  // O_ACCMODE cuts the access mode out of the flags. It has to be compared as a value, since
  // O_RDONLY is 0 on Linux and no bit test could find it.
  EXPECT_EQ(::fcntl(f->fd, F_GETFL) & O_ACCMODE, O_RDONLY);
  in_close(f);
  EXPECT_EQ(read_file(dir / "MSGIDX.BBS"), "abc");
  EXPECT_EQ(in_open((dir / "MISSING.BBS").c_str()), nullptr);
  // Without this variable the drive has no directory; one set on the machine running the test
  // would change the outcome.
  ScopedEnv unmapped("CVX_DRIVE_Q", nullptr);
  EXPECT_EQ(in_open("Q:\\MSGIDX.BBS"), nullptr);
}

TEST_F(DosFileTest, ReadsAreTheFileWhateverTheBufferAndThePositions) {
  const std::string bytes = pattern(5000);
  write_file(dir / "MSGTXT.BBS", bytes);
  // 0 keeps the buffer in_open gave. 748 is four reads of 187, so reads and buffer end together;
  // with 768 and 2048 a read can straddle the end, and 1 is smaller than each read below.
  for (std::size_t buffer : {std::size_t{0}, std::size_t{768}, std::size_t{748}, std::size_t{2048}, std::size_t{1}}) {
    InFile* f = in_open((dir / "MSGTXT.BBS").c_str());
    ASSERT_NE(f, nullptr);
    if (buffer) {
      ASSERT_EQ(in_set_buffer(f, buffer), 0);
    }
    std::string got;
    char chunk[187];
    // Record-sized reads, with a buffer change half way that must not lose the position.
    for (std::size_t n; (n = in_read(f, chunk, sizeof chunk)) > 0;) {
      got.append(chunk, n);
      // Ten full reads make 1870 bytes. A 2048-byte buffer can then hold 178 bytes read ahead; if
      // the change dropped them without moving back, the next read would start at 2048.
      if (got.size() == 187 * 10) {
        ASSERT_EQ(in_set_buffer(f, 256), 0);
      }
    }
    EXPECT_EQ(got, bytes) << buffer;
    EXPECT_TRUE(f->at_end);

    // Random access, a read larger than the buffer, beyond the end, and back.
    char big[3000];
    // By now the buffer is 256 bytes in every round, so 3000 bytes cannot come from a single
    // filling.
    ASSERT_EQ(in_seek(f, 1000), 0);
    ASSERT_EQ(in_read(f, big, sizeof big), sizeof big);
    EXPECT_EQ(std::string(big, sizeof big), bytes.substr(1000, 3000));
    EXPECT_EQ(in_tell(f), 4000);
    ASSERT_EQ(in_seek(f, 4990), 0);
    EXPECT_EQ(in_read(f, big, 256), 10u);  // short at the end
    ASSERT_EQ(in_seek(f, 1 << 24), 0);     // past the end is no error until the read
    EXPECT_EQ(in_read(f, big, 3), 0u);
    EXPECT_EQ(in_seek(f, -187), -1);
    // Rewinding has to clear at_end as well as the position.
    in_rewind(f);
    EXPECT_FALSE(f->at_end);
    EXPECT_EQ(in_tell(f), 0);
    ASSERT_EQ(in_read(f, big, 3), 3u);
    EXPECT_EQ(std::string(big, 3), bytes.substr(0, 3));
    in_close(f);
  }
}

TEST_F(DosFileTest, TextModeTurnsEachNewlineIntoCrLfAndLeavesEveryOtherByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // A CR already in the text does not count as part of a line end: \r\n becomes \r\r\n. Four LFs
  // in all gain a CR, so 260 bytes become 264.
  all += "\n\n\r\n";
  std::string expected;
  for (char c : all) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);

  OutFile* f = out_create((dir / "OUT.TXT").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(out_write(f, all.data(), 100), 0);
  EXPECT_EQ(out_set_buffer(f, 16384), 0);  // what is pending goes out first
  EXPECT_EQ(out_write(f, all.data() + 100, all.size() - 100), 0);
  EXPECT_EQ(out_close(f), 0);
  EXPECT_EQ(read_file(dir / "OUT.TXT"), expected);
}

TEST_F(DosFileTest, LongOutputThroughSmallAndLargeBuffersIsWhole) {
  std::string line = "Message : #1 - General Chat (1 of 1) \n";
  std::string text, expected;
  for (int i = 0; i < 2000; ++i) text += line;
  for (char c : text) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  OutFile* f = out_create((dir / "BIG.TXT").c_str());
  ASSERT_NE(f, nullptr);
  for (std::size_t at = 0; at < text.size(); at += line.size()) {
    // A line is 38 characters, 39 with its CR, so a buffer of 7 fills several times within one.
    // The offset moves by whole lines and therefore meets this value exactly.
    if (at == line.size() * 500) {
      ASSERT_EQ(out_set_buffer(f, 7), 0);
    }
    if (at == line.size() * 900) {
      ASSERT_EQ(out_set_buffer(f, 16384), 0);
    }
    ASSERT_EQ(out_write(f, text.data() + at, line.size()), 0);
  }
  EXPECT_EQ(out_close(f), 0);
  EXPECT_EQ(read_file(dir / "BIG.TXT"), expected);
}

TEST_F(DosFileTest, CreatingEmptiesAnExistingFileAndReplacesOneNamedInAnotherCase) {
  write_file(dir / "report.txt", "old contents, longer than the new ones");
  write_file(dir / "KEEP.TXT", "kept");
  OutFile* f = out_create((dir / "REPORT.TXT").c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(out_puts(f, "new\n"), 0);
  ASSERT_EQ(out_close(f), 0);
  // No second REPORT.TXT beside the old file: the spelling on disk wins over the one asked for.
  EXPECT_EQ(list_dir(dir.path), "KEEP.TXT report.txt");
  EXPECT_EQ(read_file(dir / "report.txt"), "new\r\n");

  f = out_create((dir / "Fresh.Txt").c_str());  // no match: made as given
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(out_close(f), 0);
  EXPECT_EQ(list_dir(dir.path), "Fresh.Txt KEEP.TXT report.txt");
  EXPECT_EQ(read_file(dir / "Fresh.Txt"), "");
}

// The file is emptied where it is, not replaced: another link to it sees the export,
// and its mode stays. An empty one is written as it is.
TEST_F(DosFileTest, AnExistingFileIsEmptiedInPlace) {
  for (const char* old_contents : {"old contents, longer than the new ones", ""}) {
    write_file(dir / "OUT.TXT", old_contents);
    // A file made anew would take its mode from the umask, so a set mode that survives shows the
    // old file was kept.
    ASSERT_EQ(::chmod((dir / "OUT.TXT").c_str(), 0640), 0);
    ::unlink((dir / "LINK.TXT").c_str());
    // link fails when the name exists, hence the unlink before it; in the first round there is
    // nothing to remove and its result is ignored.
    ASSERT_EQ(::link((dir / "OUT.TXT").c_str(), (dir / "LINK.TXT").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(::stat((dir / "OUT.TXT").c_str(), &before), 0);
    OutFile* f = out_create((dir / "OUT.TXT").c_str());
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(out_puts(f, "new\n"), 0);
    ASSERT_EQ(out_close(f), 0);
    struct stat after {};
    ASSERT_EQ(::stat((dir / "OUT.TXT").c_str(), &after), 0);
    // LINK.TXT keeps the old inode in use, so a file made anew or renamed over OUT.TXT would have
    // to show another number.
    EXPECT_EQ(after.st_ino, before.st_ino) << old_contents;
    EXPECT_EQ(after.st_mode, before.st_mode) << old_contents;
    EXPECT_EQ(after.st_nlink, 2u) << old_contents;
    EXPECT_EQ(read_file(dir / "LINK.TXT"), "new\r\n") << old_contents;
  }
}

TEST_F(DosFileTest, OutputThatCannotBeMadeOrWrittenIsReported) {
  EXPECT_EQ(out_create((dir / "NO\\SUCH\\DIR\\OUT.TXT").c_str()), nullptr);
  EXPECT_EQ(out_create(dir.path.c_str()), nullptr);  // a directory
  ScopedEnv unmapped("CVX_DRIVE_Q", nullptr);
  EXPECT_EQ(out_create("Q:\\OUT.TXT"), nullptr);

  // A full disk: the write may only reach the buffer, but the close must tell.
  OutFile* f = out_create("/dev/full");
  ASSERT_NE(f, nullptr);
  // The result is not checked, since it depends on whether the text stays in the buffer.
  out_puts(f, "lost\n");
  EXPECT_EQ(out_close(f), -1);

  f = out_create("/dev/full");
  ASSERT_NE(f, nullptr);
  std::string lots(20000, 'x');
  EXPECT_EQ(out_write(f, lots.data(), lots.size()), -1);  // more than a buffer: written at once
  // Reporting the error once does not use it up: flush and close still fail.
  EXPECT_EQ(out_flush(f), -1);
  EXPECT_EQ(out_close(f), -1);
}

TEST_F(DosFileTest, FilesWithoutTheirDefaultBufferWorkUnbuffered) {
  write_file(dir / "IN.BIN", "abcdefgh");
  // Makes the first allocation from here on fail; 0 switches this off before the results are
  // checked. in_open must still return a file.
  fail_allocation_number(1);
  InFile* in = in_open((dir / "IN.BIN").c_str());
  fail_allocation_number(0);
  ASSERT_NE(in, nullptr);
  char got[8] = {};
  EXPECT_EQ(in_read(in, got, 3), 3u);
  EXPECT_EQ(in_seek(in, 6), 0);
  EXPECT_EQ(in_read(in, got + 3, 8), 2u);
  EXPECT_EQ(std::string(got, 5), "abcgh");
  in_close(in);

  fail_allocation_number(1);
  OutFile* out = out_create((dir / "OUT.TXT").c_str());
  fail_allocation_number(0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out_puts(out, "one\ntwo"), 0);
  // "two" has no line end yet, so "three" joins it, and out_write_line adds the CR LF.
  EXPECT_EQ(out_write_line(out, "three", 5), 0);
  EXPECT_EQ(out_close(out), 0);
  EXPECT_EQ(read_file(dir / "OUT.TXT"), "one\r\ntwothree\r\n");
}

TEST_F(DosFileTest, ABufferThatCannotBeHadLeavesTheFileWorking) {
  OutFile* f = out_create((dir / "OUT.TXT").c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(out_puts(f, "before\n"), 0);
  fail_allocation_number(1);
  // "before" may still be waiting when the change is refused; it must reach the file once, ahead
  // of "after".
  EXPECT_EQ(out_set_buffer(f, 16384), -1);
  fail_allocation_number(0);
  EXPECT_EQ(out_puts(f, "after\n"), 0);
  EXPECT_EQ(out_close(f), 0);
  EXPECT_EQ(read_file(dir / "OUT.TXT"), "before\r\nafter\r\n");
}

}  // namespace
}  // namespace cvx
