// Whole pieces into a pipe: each goes out as it is written, and a signal that comes
// while one goes out ends the run only once the reader has all of it. The runs that a
// signal ends are child processes of the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "files/out_file.h"
#include "support/fresh_pc.h"

namespace cvx {
namespace {

class PieceStreamTest : public test::FreshPcTest {
 protected:
  int ends[2] = {-1, -1};
  void SetUp() override {
    FreshPcTest::SetUp();
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  }
  void TearDown() override {
    for (int fd : ends) {
      if (fd >= 0) ::close(fd);
    }
    FreshPcTest::TearDown();
  }
  // The pipe's writing end as an output name.
  std::string writing_end() const { return "/proc/self/fd/" + std::to_string(ends[1]); }
};

void (*handler_of(int signal_number))(int) {
  struct sigaction now {};
  sigaction(signal_number, nullptr, &now);
  return now.sa_handler;
}

// Everything the pipe holds now, without waiting.
std::string waiting_in(int fd) {
  std::string got;
  char buffer[4096];
  int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
  ::fcntl(fd, F_SETFL, flags);
  return got;
}

TEST_F(PieceStreamTest, EachPieceReachesTheReaderAsItIsWrittenAndTheSignalsComeBack) {
  void (*before)(int) = handler_of(SIGTERM);
  OutFile* f = out_create(writing_end().c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(out_set_buffer(f, 64 * 1024), 0);
  out_keep_whole_pieces(f);
  EXPECT_NE(handler_of(SIGTERM), before) << "held while the stream is written";
  EXPECT_EQ(out_write_piece(f, "first\n", 6), 0);
  EXPECT_EQ(waiting_in(ends[0]), "first\n");
  EXPECT_EQ(out_write_piece(f, "second\n", 7), 0);
  EXPECT_EQ(waiting_in(ends[0]), "second\n");
  EXPECT_EQ(out_close(f), 0);
  EXPECT_EQ(handler_of(SIGTERM), before);
}

// A child writes pieces of a megabyte each into the pipe; the test reads a little of
// the first, sends the signal, and reads on.
TEST_F(PieceStreamTest, ASignalWhileAPieceGoesOutEndsTheRunAfterIt) {
  const std::size_t piece_bytes = 1024 * 1024;
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_ends[0]);
      ::signal(signal_number, SIG_DFL);
      OutFile* f = out_create(("/proc/self/fd/" + std::to_string(pipe_ends[1])).c_str());
      if (!f) ::_exit(3);
      out_keep_whole_pieces(f);
      std::string piece(piece_bytes, 'x');
      piece.back() = '\n';
      for (int i = 0; i < 3; ++i) out_write_piece(f, piece.data(), piece.size());
      out_close(f);
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string got;
    char buffer[8192];
    ssize_t n = 0;
    while (got.size() < 10000 && (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    ::kill(child, signal_number);
    while ((n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(got.size(), piece_bytes) << "the piece that was going out, and no more";
    EXPECT_EQ(got.back(), '\n');
  }
}

}  // namespace
}  // namespace cvx
