// What an output name leads to besides an ordinary file: this process's standard
// streams, which are written as the shell opened them or refused, and a dangling link,
// whose target is created as the shell's `>` would create it.
//
// The names under /dev used here are the system's own links into /proc (checked
// before each test that uses them: support/dev_links.h), so that a name taken
// wrongly can only reopen a file of the test's, never create one in /dev.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "files/in_file.h"
#include "files/out_file.h"
#include "files/standard_streams.h"
#include "platform/files_read.h"
#include "support/dev_links.h"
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

// A standard descriptor on another file for the life of the record, then back as it
// was.
struct DescriptorOn {
  int target;
  int saved;
  DescriptorOn(int target_fd, int fd) : target(target_fd), saved(::dup(target_fd)) {
    ::fflush(target == STDOUT_FILENO ? stdout : stderr);
    ::dup2(fd, target);
    ::close(fd);
  }
  ~DescriptorOn() {
    ::dup2(saved, target);
    ::close(saved);
  }
};
struct StandardOutputOn : DescriptorOn {
  explicit StandardOutputOn(int fd) : DescriptorOn(STDOUT_FILENO, fd) {}
};

std::string own(const std::string& rest) { return "/proc/" + std::to_string(::getpid()) + rest; }

std::string reason_of_last_failure() {
  const char* reason = last_open_failure().reason;
  return reason ? reason : "";
}

// The stream is told by where the name leads, step by step through its links, and
// not by how it is spelt.
TEST_F(OutputNamesTest, AStreamIsToldByWhereItsNameLeads) {
  CVX_NEED_DEV_LINKS();
  ASSERT_EQ(::symlink("/dev/stdout", (dir / "TO-STDOUT").c_str()), 0);
  ASSERT_EQ(::symlink("TO-STDOUT", (dir / "CHAIN").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/fd", (dir / "FDS").c_str()), 0);
  ASSERT_EQ(::symlink("/proc/thread-self/fd/2", (dir / "TO-STDERR").c_str()), 0);
  ASSERT_EQ(::symlink("/proc/self/fd/0", (dir / "TO-STDIN").c_str()), 0);
  ASSERT_EQ(::symlink("LOOP", (dir / "LOOP").c_str()), 0);
  write_file(dir / "PLAIN.TXT", "");
  ASSERT_EQ(::symlink("PLAIN.TXT", (dir / "TO-PLAIN").c_str()), 0);
  const std::string tid = std::to_string(::gettid());
  struct Case {
    std::string path;
    StandardStream stream;
  } cases[] = {
      {"/dev/stdout", StandardStream::output},
      {"/dev/fd/1", StandardStream::output},
      {"/proc/self/fd/1", StandardStream::output},
      {"/dev/./stdout", StandardStream::output},
      {"/dev//stdout", StandardStream::output},
      {"/dev/../dev/stdout", StandardStream::output},
      {"/dev/fd/./1", StandardStream::output},
      {"/dev/fd/../fd/1", StandardStream::output},
      {"/proc/thread-self/fd/1", StandardStream::output},
      {own("/fd/1"), StandardStream::output},
      {own("/task/" + tid + "/fd/1"), StandardStream::output},
      {"/proc/self/task/" + tid + "/fd/1", StandardStream::output},
      {dir / "TO-STDOUT", StandardStream::output},
      {dir / "CHAIN", StandardStream::output},
      {dir / "FDS/1", StandardStream::output},
      // ".." after a link is taken where the link led, as the system takes it.
      {dir / "FDS/../fd/1", StandardStream::output},
      {dir / "FDS/../FDS/1", StandardStream::none},
      {"/dev/stderr", StandardStream::error},
      {"/dev/fd/2", StandardStream::error},
      {"/proc/self/fd/2", StandardStream::error},
      {"/dev/./stderr", StandardStream::error},
      {"/proc/thread-self/fd/2", StandardStream::error},
      {own("/fd/2"), StandardStream::error},
      {dir / "TO-STDERR", StandardStream::error},
      // Other descriptors, another process's, something past the descriptor, a
      // spelling /proc does not know, and ordinary names.
      {"/dev/fd/10", StandardStream::none},
      {"/dev/stdin", StandardStream::none},
      {"/dev/fd/0", StandardStream::none},
      {dir / "TO-STDIN", StandardStream::none},
      {"/proc/" + std::to_string(::getppid()) + "/fd/1", StandardStream::none},
      {"/proc/self/fd/1/", StandardStream::none},
      {"/proc/self/fd/01", StandardStream::none},
      {"dev/stdout", StandardStream::none},
      {dir / "PLAIN.TXT", StandardStream::none},
      {dir / "TO-PLAIN", StandardStream::none},
      {dir / "LOOP", StandardStream::none},
      {dir / "MISSING/stdout", StandardStream::none},
  };
  for (const Case& c : cases) EXPECT_EQ(standard_stream_named(c.path), c.stream) << c.path;
  // Another thread of this process: its own /proc/thread-self, and its number
  // under /proc, lead to the same descriptors.
  StandardStream from_thread = StandardStream::none;
  std::string other_tid;
  std::thread([&] {
    from_thread = standard_stream_named("/proc/thread-self/fd/1");
    other_tid = std::to_string(::gettid());
  }).join();
  EXPECT_EQ(from_thread, StandardStream::output);
  ASSERT_NE(other_tid, tid);
}

TEST_F(OutputNamesTest, StandardOutputIsWrittenAsTheShellOpenedIt) {
  CVX_NEED_DEV_LINKS();
  ASSERT_EQ(::symlink("/dev/stdout", (dir / "TO-STDOUT").c_str()), 0);
  const char* appended = "earlier run\nexport\r\n";
  struct Case {
    std::string name;
    int flags;       // how the "shell" opened descriptor 1
    off_t position;  // where it stood
    const char* expected;
  } cases[] = {
      // >> log: the earlier lines stay and the export follows them.
      {"/dev/stdout", O_WRONLY | O_APPEND, 0, appended},
      {"/dev/fd/1", O_WRONLY | O_APPEND, 0, appended},
      {"/proc/self/fd/1", O_WRONLY | O_APPEND, 0, appended},
      {"\\DEV\\STDOUT", O_WRONLY | O_APPEND, 0, appended},  // DOS's spelling of the name
      {"/dev/./stdout", O_WRONLY | O_APPEND, 0, appended},
      {"/dev/fd/./1", O_WRONLY | O_APPEND, 0, appended},
      {"/proc/thread-self/fd/1", O_WRONLY | O_APPEND, 0, appended},
      {own("/fd/1"), O_WRONLY | O_APPEND, 0, appended},
      {dir / "TO-STDOUT", O_WRONLY | O_APPEND, 0, appended},
      // 1<>log: written where it stands, nothing emptied.
      {"/dev/stdout", O_RDWR, 2, "eaexport\r\nn\n"},
      {"/dev/./stdout", O_RDWR, 2, "eaexport\r\nn\n"},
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
      if (OutFile* f = out_create(c.name.c_str())) {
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

// Standard error is on a scratch file meanwhile, which a name taken for another
// file would empty.
TEST_F(OutputNamesTest, StandardErrorIsNeverAnOutput) {
  CVX_NEED_DEV_LINKS();
  ASSERT_EQ(::symlink("/dev/stderr", (dir / "TO-STDERR").c_str()), 0);
  const std::string names[] = {"/dev/stderr",    "/dev/fd/2",   "/proc/self/fd/2",        "\\dev\\STDERR",
                               "/dev/./stderr",  "/dev/fd/./2", "/proc/thread-self/fd/2", own("/fd/2"),
                               dir / "TO-STDERR"};
  for (const std::string& name : names) {
    write_file(dir / "ERRORS", "earlier error\n");
    OutFile* f = nullptr;
    bool takes_board_files = true;
    {
      DescriptorOn redirected(STDERR_FILENO, ::open((dir / "ERRORS").c_str(), O_WRONLY | O_APPEND));
      f = out_create(name.c_str());
      takes_board_files = out_name_takes_board_files(name.c_str());
    }
    EXPECT_EQ(f, nullptr) << name;
    out_close(f);
    EXPECT_EQ(reason_of_last_failure(), "standard error carries cvx's own messages") << name;
    EXPECT_FALSE(takes_board_files) << name;
    EXPECT_EQ(read_file(dir / "ERRORS"), "earlier error\n") << name;
  }
}

// Only asked: nothing is created, whatever the answer.
TEST_F(OutputNamesTest, OneFilePerBoardCannotBeNamedAfterStandardOutput) {
  CVX_NEED_DEV_LINKS();
  ASSERT_EQ(::symlink("/proc/self/fd/1", (dir / "TO-STDOUT").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/fd", (dir / "FDS").c_str()), 0);
  const std::string refused[] = {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/./stdout",
                                 "/proc/thread-self/fd/1", own("/fd/1"), dir / "TO-STDOUT", dir / "FDS/1",
                                 // A name that goes on past the descriptor is made from it too.
                                 "/proc/self/fd/1/", dir / "TO-STDOUT/ALL.TXT"};
  for (const std::string& name : refused) {
    EXPECT_FALSE(out_name_takes_board_files(name.c_str())) << name;
    EXPECT_EQ(reason_of_last_failure(), "standard output is one stream and cannot be one file per board") << name;
  }
  for (const std::string& name : {dir / "ALL.TXT", std::string("Q:\\UNMAPPED.TXT"), dir / "FDS/0", dir / "FDS/10"}) {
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
