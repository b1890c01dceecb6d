// Where the built cvx meets Unix pipes and limits: a reader that quits, a standard
// error nobody reads, a file size limit and a FIFO that nobody opens. Each ends in the
// program's own boxes and exit status, never in a signal or a hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/dev_links.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::read_file;
using test::TempDir;

const std::string write_error = test::error_box("Unable To Write Output File");
const std::string create_error = test::error_box("Unable To Create Output File");

struct Ended {
  int status = -1;  // as from waitpid; -1 when the run had to be killed
  std::string err;
};

bool exited_with(const Ended& run, int code) {
  return run.status >= 0 && WIFEXITED(run.status) && WEXITSTATUS(run.status) == code;
}

std::string how_it_ended(const Ended& run) {
  if (run.status < 0) return "still running after the deadline";
  if (WIFSIGNALED(run.status)) return std::string("killed by ") + strsignal(WTERMSIG(run.status));
  return "exit status " + std::to_string(WEXITSTATUS(run.status));
}

class PipesAndLimits : public testing::Test {
 protected:
  TempDir dir;
  std::string base;
  std::string reference;  // what EXPORT -B * writes into a plain file

  void SetUp() override {
    base = dir / "bbs";
    // Far more text than a pipe holds, on three boards.
    test::RunResult made = test::run_binary(
        CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "400", "--boards", "3", "--text-bytes", "600000", base});
    ASSERT_EQ(made.status, 0) << made.err;
    test::RunResult plain =
        test::run_binary(cvx_binary, {"EXPORT", "-B", "*", "-OUT", dir / "REFERENCE.TXT"}, {{"CV", base.c_str()}});
    ASSERT_EQ(plain.status, 0) << plain.err;
    reference = read_file(dir / "REFERENCE.TXT");
    ASSERT_GT(reference.size(), 400000u);
  }

  // cvx EXPORT -B * with the options, from the test's directory; standard input is
  // /dev/null, standard output and error go to the descriptors given (-1: a file).
  // `shell` runs it through sh -c with that text before it. Killed after 20 s.
  Ended run(const std::vector<std::string>& options, int out_fd = -1, int err_fd = -1, const std::string& shell = "") {
    std::string err_path = dir / "stderr";
    std::vector<std::string> args;
    if (!shell.empty()) args = {"/bin/sh", "-c", shell + " && exec \"$0\" \"$@\""};
    args.insert(args.end(), {cvx_binary, "EXPORT", "-B", "*"});
    args.insert(args.end(), options.begin(), options.end());
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.path.c_str()) != 0) _exit(126);
      setenv("CV", base.c_str(), 1);
      setenv("CVX_TRANSCRIPT", "all", 1);
      int in = open("/dev/null", O_RDONLY);
      if (out_fd < 0) out_fd = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err_fd < 0) err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out_fd < 0 || err_fd < 0) _exit(126);
      dup2(in, 0);
      dup2(out_fd, 1);
      dup2(err_fd, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    Ended ended;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid, &ended.status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        ended.status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (err_fd < 0) ended.err = read_file(err_path);
    return ended;
  }

  bool is_prefix_of_reference(const std::string& bytes) const { return reference.compare(0, bytes.size(), bytes) == 0; }
};

// Reads the FIFO (opened when the writer comes) on a thread: after `delay_ms`, up to
// `limit` bytes (0: to the end), then closes it.
struct FifoReader {
  std::string got;
  std::thread thread;
  std::string path;
  FifoReader(const std::string& fifo, int delay_ms, std::size_t limit) : path(fifo) {
    thread = std::thread([this, delay_ms, limit] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0) return;
      char buffer[4096];
      ssize_t n = 0;
      while ((limit == 0 || got.size() < limit) && (n = read(fd, buffer, sizeof buffer)) > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
      }
      close(fd);
    });
  }
  // A reader still waiting for a writer (the run never opened the FIFO) is let go.
  void finish() {
    if (!thread.joinable()) return;
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    thread.join();
  }
  ~FifoReader() { finish(); }
};

TEST_F(PipesAndLimits, AReaderThatQuitsIsAWriteFailure) {
  const struct {
    const char* name;
    bool to_standard_output;  // -OUT /dev/stdout, a pipe; else -OUT a FIFO
    const char* told;         // the line on standard error once the box is shown
  } cases[] = {
      {"a FIFO", false, "cvx: cannot write the output file OUT.FIFO: Broken pipe\n"},
      {"standard output, a pipe", true, "cvx: cannot write the output file /dev/stdout: Broken pipe\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string fifo = dir / "OUT.FIFO";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Ended ended;
    std::string got;
    if (c.to_standard_output) {
      int ends[2];
      ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
      // Like `cvx ... | head -c 100`.
      std::thread reader([&] {
        char buffer[100];
        ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n > 0) got.assign(buffer, static_cast<std::size_t>(n));
        close(ends[0]);
      });
      ended = run({"-OUT", "/dev/stdout"}, ends[1]);
      close(ends[1]);
      reader.join();
    } else {
      FifoReader reader(fifo, 0, 100);
      ended = run({"-OUT", "OUT.FIFO"});
      reader.finish();
      got = reader.got;
    }
    EXPECT_TRUE(exited_with(ended, 1)) << how_it_ended(ended);
    EXPECT_EQ(ended.err, test::notices() + write_error + c.told);
    EXPECT_FALSE(got.empty());
    EXPECT_TRUE(is_prefix_of_reference(got));
    unlink(fifo.c_str());
  }
}

// `cvx ... -OUT /dev/stdout >> log` from cron: the export is appended to the log as
// the shell opened it, by any name that leads to descriptor 1 (the names under /dev
// are the system's links into /proc, so a name taken wrongly only reopens the log).
// The log's file by its own name is emptied first, as an output file always is.
TEST_F(PipesAndLimits, StandardOutputIsWrittenAsTheShellOpenedIt) {
  CVX_NEED_DEV_LINKS();
  ASSERT_EQ(symlink("/dev/stdout", (dir / "TO-STDOUT").c_str()), 0);
  const std::string earlier = "an earlier run's line\n";
  const struct {
    const char* name;
    std::vector<std::string> out;
    const char* shell;
    std::string expected;  // the log afterwards
  } cases[] = {
      {"appended", {"-OUT", "/dev/stdout"}, "exec >>LOG", earlier + reference},
      {"appended, by descriptor", {"-OUT", "/dev/fd/1"}, "exec >>LOG", earlier + reference},
      {"appended, through proc", {"-OUT", "/proc/self/fd/1"}, "exec >>LOG", earlier + reference},
      {"read and written from its start", {"-OUT", "/dev/stdout"}, "exec 1<>LOG", reference},
      {"through a dot in /dev", {"-OUT", "/dev/./stdout"}, "exec >>LOG", earlier + reference},
      {"through a dot in /dev/fd", {"-OUT", "/dev/fd/./1"}, "exec >>LOG", earlier + reference},
      {"through the thread's proc", {"-OUT", "/proc/thread-self/fd/1"}, "exec >>LOG", earlier + reference},
      // The shell's number is cvx's once it is exec'd.
      {"through the process's number", {"-OUT"}, "exec >>LOG && set -- \"$@\" /proc/$$/fd/1", earlier + reference},
      {"through a link of the directory", {"-OUT", "TO-STDOUT"}, "exec >>LOG", earlier + reference},
      {"the log by its name", {"-OUT", "LOG"}, "exec >>LOG", reference},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(dir / "LOG", earlier);
    Ended ended = run(c.out, -1, -1, c.shell);
    EXPECT_TRUE(exited_with(ended, 0)) << how_it_ended(ended) << ended.err;
    EXPECT_EQ(read_file(dir / "LOG"), c.expected);
  }
}

TEST_F(PipesAndLimits, StandardStreamsThatCannotTakeTheExportAreRefused) {
  CVX_NEED_DEV_LINKS();
  const std::string earlier = "an earlier run's line\n";
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* shell;
    std::string told;  // after the create error
  } cases[] = {
      {"standard error",
       {"-OUT", "/dev/stderr"},
       "exec >>LOG",
       "cvx: cannot create the output file /dev/stderr: standard error carries cvx's own messages\n"},
      {"standard error, by descriptor",
       {"-OUT", "/dev/fd/2"},
       "exec >>LOG",
       "cvx: cannot create the output file /dev/fd/2: standard error carries cvx's own messages\n"},
      {"standard error, through proc",
       {"-OUT", "/proc/self/fd/2"},
       "exec >>LOG",
       "cvx: cannot create the output file /proc/self/fd/2: standard error carries cvx's own messages\n"},
      {"standard error, through a dot in /dev",
       {"-OUT", "/dev/./stderr"},
       "exec >>LOG",
       "cvx: cannot create the output file /dev/./stderr: standard error carries cvx's own messages\n"},
      {"standard error, through the thread's proc",
       {"-OUT", "/proc/thread-self/fd/2"},
       "exec >>LOG",
       "cvx: cannot create the output file /proc/thread-self/fd/2: standard error carries cvx's own messages\n"},
      {"one file per board",
       {"-MULTIPLE", "-OUT", "/dev/stdout"},
       "exec >>LOG",
       "cvx: cannot create the output file /dev/stdout: standard output is one stream and cannot be one file "
       "per board\n"},
      // A directory of the test's own with the same link as /dev's: the board files
      // a wrong answer made would be made there.
      {"one file per board, through a dot",
       {"-MULTIPLE", "-OUT", "dev/./stdout"},
       "exec >>LOG",
       "cvx: cannot create the output file dev/./stdout: standard output is one stream and cannot be one file "
       "per board\n"},
      {"standard output closed",
       {"-OUT", "/dev/stdout"},
       "exec >&-",
       "cvx: cannot create the output file /dev/stdout: standard output was not open when cvx started\n"},
      {"standard output on a file of the base",
       {"-OUT", "/dev/stdout"},
       "exec >>bbs/MSGTXT.BBS",
       "cvx: cannot create the output file /dev/stdout: it is a file of the message base\n"},
  };
  test::make_dir(dir / "dev");
  ASSERT_EQ(symlink("/proc/self/fd/1", (dir / "dev/stdout").c_str()), 0);
  const std::string text_file = read_file(base + "/MSGTXT.BBS");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::write_file(dir / "LOG", earlier);
    Ended ended = run(c.options, -1, -1, c.shell);
    EXPECT_TRUE(exited_with(ended, 1)) << how_it_ended(ended);
    EXPECT_EQ(ended.err, test::notices() + create_error + c.told);
    EXPECT_EQ(read_file(dir / "LOG"), earlier);
    EXPECT_EQ(read_file(base + "/MSGTXT.BBS"), text_file);
    EXPECT_EQ(test::list_dir(dir / "dev"), "stdout");
  }
}

// The very name under /dev, in a mount namespace of the run's own whose /dev is an
// empty tmpfs holding only the links: whatever cvx does there goes with the
// namespace. Runs where a mount namespace can be made (root, or user namespaces).
TEST_F(PipesAndLimits, OneFilePerBoardIsNeverMadeBesideStandardOutput) {
  const char* unshare = nullptr;
  for (const char* command :
       {"unshare --mount --propagation private", "unshare --mount --map-root-user --propagation private"}) {
    if (test::run_shell(std::string(command) + " sh -c 'mount -t tmpfs cvx-test /dev'").status == 0) {
      unshare = command;
      break;
    }
  }
  if (!unshare) GTEST_SKIP() << "no mount namespace can be made here";
  test::write_file(dir / "LOG", "an earlier run's line\n");
  // Every step after the mount only if the mount was made.
  test::write_file(dir / "in-namespace.sh",
                   "set -e\n"
                   "mount -t tmpfs cvx-test /dev\n"
                   "ln -s /proc/self/fd /dev/fd\n"
                   "ln -s /proc/self/fd/1 /dev/stdout\n"
                   "ln -s /proc/self/fd/2 /dev/stderr\n"
                   "status=0\n"
                   "CV='" +
                       base + "' CVX_TRANSCRIPT=all '" + cvx_binary +
                       "' EXPORT -B '*' -MULTIPLE -OUT /dev/./stdout >>LOG 2>ERR || status=$?\n"
                       "echo \"status $status\"\n"
                       "ls -A /dev\n");
  test::RunResult r = test::run_shell(std::string(unshare) + " sh in-namespace.sh", dir.path);
  EXPECT_EQ(r.out, "status 1\nfd\nstderr\nstdout\n") << r.err;
  EXPECT_EQ(read_file(dir / "ERR"),
            test::notices() + create_error +
                "cvx: cannot create the output file /dev/./stdout: standard output is one stream and cannot be one "
                "file per board\n");
  EXPECT_EQ(read_file(dir / "LOG"), "an earlier run's line\n");
}

TEST_F(PipesAndLimits, AStandardErrorNobodyReadsChangesNothing) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);  // every line of every box fails to be written
  Ended ended = run({"-OUT", "ALL.TXT"}, -1, ends[1]);
  close(ends[1]);
  EXPECT_TRUE(exited_with(ended, 0)) << how_it_ended(ended);
  EXPECT_EQ(read_file(dir / "ALL.TXT"), reference);
}

TEST_F(PipesAndLimits, AFileSizeLimitIsAWriteFailure) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* file;
  } cases[] = {
      {"one file", {"-OUT", "ALL.TXT"}, "ALL.TXT"},
      {"one file per board", {"-MULTIPLE", "-OUT", "ALL.TXT"}, "ALL001.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Ended ended = run(c.options, -1, -1, "ulimit -f 16");
    EXPECT_TRUE(exited_with(ended, 1)) << how_it_ended(ended);
    EXPECT_EQ(ended.err,
              test::notices() + write_error + "cvx: cannot write the output file " + c.file + ": File too large\n");
    // What was written before the limit stays.
    std::string kept = read_file(dir / c.file);
    EXPECT_GE(kept.size(), 16u * 512);
    EXPECT_LT(kept.size(), reference.size());
    EXPECT_TRUE(is_prefix_of_reference(kept));
  }
}

TEST_F(PipesAndLimits, AFifoWithoutAReaderIsWaitedOnBriefly) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* fifo;
    int reader_delay_ms;  // -1: no reader ever
    int status;
    const char* told;  // after the create error
  } cases[] = {
      {"no reader",
       {"-OUT", "OUT.FIFO"},
       "OUT.FIFO",
       -1,
       1,
       "cvx: cannot create the output file OUT.FIFO: nobody reads from it\n"},
      {"no reader for a board's file",
       {"-MULTIPLE", "-OUT", "OUT.TXT"},
       "OUT001.TXT",
       -1,
       1,
       "cvx: cannot create board 1's output file OUT001.TXT: nobody reads from it\n"},
      {"a reader already waiting", {"-OUT", "OUT.FIFO"}, "OUT.FIFO", 0, 0, ""},
      {"a reader that comes late", {"-OUT", "OUT.FIFO"}, "OUT.FIFO", 500, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string fifo = dir / c.fifo;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Ended ended;
    if (c.reader_delay_ms < 0) {
      ended = run(c.options);
    } else {
      FifoReader reader(fifo, c.reader_delay_ms, 0);
      ended = run(c.options);
      reader.finish();
      EXPECT_EQ(reader.got, reference);
    }
    EXPECT_TRUE(exited_with(ended, c.status)) << how_it_ended(ended);
    EXPECT_EQ(ended.err, test::notices() + (c.status == 0 ? test::success_box : create_error) + c.told);
    unlink(fifo.c_str());
  }
}

}  // namespace
}  // namespace cvx
