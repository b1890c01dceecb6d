// What an output name leads to besides an ordinary file: this process's standard
// streams, which are written as the shell opened them or refused, and a dangling link,
// whose target is created as the shell's `>` would create it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/files_read.h"
#include "platform/in_file.h"
#include "platform/out_file.h"
#include "platform/standard_streams.h"
#include "support/fresh_pc.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

class OutputNamesTest : public test::FreshPcTest {
 protected:
  TempDir dir;
  void SetUp() override {
    FreshPcTest::SetUp();
    ASSERT_FALSE(dir.path.empty());
  }
};

// Descriptor 1 on another file for the life of the record, then back as it was.
struct StandardOutputOn {
  int saved = ::dup(STDOUT_FILENO);
  explicit StandardOutputOn(int fd) {
    ::fflush(stdout);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~StandardOutputOn() {
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
  }
};

std::string reason_of_last_failure() {
  const char* reason = last_open_failure().reason;
  return reason ? reason : "";
}

TEST(StandardStreamNames, OnlyThreeSpellingsOfEachStreamCount) {
  struct Case {
    const char* path;
    StandardStream stream;
  } cases[] = {
      {"/dev/stdout", StandardStream::output},
      {"/dev/fd/1", StandardStream::output},
      {"/proc/self/fd/1", StandardStream::output},
      {"/dev/stderr", StandardStream::error},
      {"/dev/fd/2", StandardStream::error},
      {"/proc/self/fd/2", StandardStream::error},
      // Other ways to the same files are ordinary output names.
      {"/dev/./stdout", StandardStream::none},
      {"/dev/fd/10", StandardStream::none},
      {"/proc/self/fd/1/", StandardStream::none},
      {"dev/stdout", StandardStream::none},
      {"/dev/stdin", StandardStream::none},
      {"/dev/fd/0", StandardStream::none},
  };
  for (const Case& c : cases) EXPECT_EQ(standard_stream_named(c.path), c.stream) << c.path;
}

TEST_F(OutputNamesTest, StandardOutputIsWrittenAsTheShellOpenedIt) {
  struct Case {
    const char* name;
    int flags;       // how the "shell" opened descriptor 1
    off_t position;  // where it stood
    const char* expected;
  } cases[] = {
      // >> log: the earlier lines stay and the export follows them.
      {"/dev/stdout", O_WRONLY | O_APPEND, 0, "earlier run\nexport\r\n"},
      {"/dev/fd/1", O_WRONLY | O_APPEND, 0, "earlier run\nexport\r\n"},
      {"/proc/self/fd/1", O_WRONLY | O_APPEND, 0, "earlier run\nexport\r\n"},
      {"\\DEV\\STDOUT", O_WRONLY | O_APPEND, 0, "earlier run\nexport\r\n"},  // DOS's spelling of the name
      // 1<>log: written where it stands, nothing emptied.
      {"/dev/stdout", O_RDWR, 2, "eaexport\r\nn\n"},
  };
  for (const Case& c : cases) {
    write_file(dir / "LOG", "earlier run\n");
    int fd = ::open((dir / "LOG").c_str(), c.flags);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, c.position, SEEK_SET), c.position);
    // Nothing is reported while descriptor 1 is the log.
    bool created = false;
    int closed = -1;
    bool still_open = false;
    {
      StandardOutputOn redirected(fd);
      if (OutFile* f = out_create(c.name)) {
        created = true;
        out_puts(f, "export\n");
        closed = out_close(f);
      }
      still_open = ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
    }
    ASSERT_TRUE(created) << c.name << ": " << reason_of_last_failure();
    EXPECT_EQ(closed, 0) << c.name;
    EXPECT_TRUE(still_open) << "descriptor 1 closed with the output file";
    EXPECT_EQ(read_file(dir / "LOG"), c.expected) << c.name;
  }
}

// Some callers hand over a non-blocking pipe; it is shared, not opened again, so a
// full pipe must be waited on rather than taken for a failed write.
TEST_F(OutputNamesTest, ANonBlockingStandardOutputGetsEverything) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  std::string got;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // slower than the writer
    }
    ::close(ends[0]);
  });
  const std::string line(79, 'x');
  bool created = false;
  FileFailure failure;
  int closed = -1;
  {
    StandardOutputOn redirected(ends[1]);
    if (OutFile* f = out_create("/dev/stdout")) {
      created = true;
      for (int i = 0; i < 4000; ++i) out_write_line(f, line.data(), line.size());  // far more than a pipe holds
      closed = out_close(f, &failure);
    }
  }
  reader.join();
  ASSERT_TRUE(created) << reason_of_last_failure();
  EXPECT_EQ(closed, 0) << std::strerror(failure.error);
  EXPECT_EQ(got.size(), 4000u * 81);
}

TEST_F(OutputNamesTest, StandardOutputOnAFileOfTheBaseIsRefused) {
  write_file(dir / "MSGTXT.BBS", "text blocks");
  InFile* base_file = in_open((dir / "MSGTXT.BBS").c_str());
  ASSERT_NE(base_file, nullptr);
  OutFile* f = nullptr;
  {
    StandardOutputOn redirected(::open((dir / "MSGTXT.BBS").c_str(), O_WRONLY | O_APPEND));
    f = out_create("/dev/stdout");
  }
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(reason_of_last_failure(), "it is a file of the message base");
  in_close(base_file);
  EXPECT_EQ(read_file(dir / "MSGTXT.BBS"), "text blocks");
}

TEST_F(OutputNamesTest, StandardErrorIsNeverAnOutput) {
  for (const char* name : {"/dev/stderr", "/dev/fd/2", "/proc/self/fd/2", "\\dev\\STDERR"}) {
    EXPECT_EQ(out_create(name), nullptr) << name;
    EXPECT_EQ(reason_of_last_failure(), "standard error carries cvx's own messages") << name;
    EXPECT_FALSE(out_name_takes_board_files(name)) << name;
  }
}

TEST_F(OutputNamesTest, OneFilePerBoardCannotBeNamedAfterStandardOutput) {
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    EXPECT_FALSE(out_name_takes_board_files(name)) << name;
    EXPECT_EQ(reason_of_last_failure(), "standard output is one stream and cannot be one file per board") << name;
  }
  for (const std::string& name : {dir / "ALL.TXT", std::string("/dev/./stdout"), std::string("Q:\\UNMAPPED.TXT")}) {
    EXPECT_TRUE(out_name_takes_board_files(name.c_str())) << name;
  }
}

// open() creates the target of a dangling link, as the shell's `>` does; asking for a
// name that must be new (O_EXCL) would fail on the link instead.
TEST_F(OutputNamesTest, ADanglingLinkGetsItsTargetCreatedAndFilled) {
  test::make_dir(dir / "SUB");
  struct Case {
    const char* link;
    const char* target;  // as the link holds it, relative to the link's directory
    const char* made;    // where the target lies
  } cases[] = {
      {"LINK.TXT", "TARGET.TXT", "TARGET.TXT"},
      {"DEEP.TXT", "SUB/INNER.TXT", "SUB/INNER.TXT"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::symlink(c.target, (dir / c.link).c_str()), 0);
    OutFile* f = out_create((dir / c.link).c_str());
    ASSERT_NE(f, nullptr) << c.link << ": " << reason_of_last_failure();
    out_puts(f, "filled\n");
    EXPECT_EQ(out_close(f), 0);
    EXPECT_EQ(read_file(dir / c.made), "filled\r\n") << c.link;
    struct stat st {};
    ASSERT_EQ(::lstat((dir / c.link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link << " is still the link";
  }
}

}  // namespace
}  // namespace cvx
