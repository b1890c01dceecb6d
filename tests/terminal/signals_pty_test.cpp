// Signals and the terminal host on a real pseudo-terminal: every signal that ends the
// process gives the terminal back first and then ends it by itself, signals that are
// not ours stay with their owner, and a wait for a FIFO's reader yields to the keyboard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_child.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "pty_child.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "terminal/terminal_host.h"

namespace cvx {
namespace {

using test::is_sane;
using test::PtyChild;
using test::PtyOptions;
using test::put;
using test::terminal_modes;

const char xterm_leave[] = "\x1b[?1049l";

// Every signal whose default action ends the process, but for SIGKILL (which cannot be
// caught) and SIGPIPE and SIGXFSZ (ignored, so that the write fails instead).
std::vector<int> ending_signals() {
  std::vector<int> all = {SIGHUP,  SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM,
                          SIGPROF, SIGIO,  SIGPWR,  SIGSYS,  SIGTRAP, SIGSTKFLT, SIGXCPU};
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) all.push_back(s);
  return all;
}

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

using SignalsPty = test::PtyTest;

// The child put WAITING on the screen before it ended: the terminal was given back
// after that, with its modes sane.
void expect_given_back_after_waiting(const PtyChild& child) {
  std::size_t shown = child.out.find("WAITING");
  ASSERT_NE(shown, std::string::npos);
  EXPECT_NE(child.out.find(xterm_leave, shown), std::string::npos);
  EXPECT_TRUE(is_sane(terminal_modes(child)));
}

TEST_F(SignalsPty, EverySignalThatEndsARunGivesTheTerminalBackFirst) {
  struct Case {
    int signal_number;
    const char* term;
    const char* leave;      // part of what puts the terminal back
    bool ignored_at_start;  // as under nohup: it must stay ignored, and SIGTERM ends the run
  };
  std::vector<Case> cases;
  for (int s : ending_signals()) cases.push_back({s, "xterm-256color", xterm_leave, false});
  cases.push_back({SIGHUP, "screen-256color", xterm_leave, false});
  cases.push_back({SIGTERM, "vt100", "\x1b[m\x0f\x1b[?1l\x1b>", false});  // its padding is for curses alone
  for (int s : {SIGHUP, SIGINT, SIGUSR1, SIGRTMIN + 3}) cases.push_back({s, "xterm-256color", xterm_leave, true});

  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal_number)) + " (" + std::to_string(c.signal_number) + ") on " + c.term +
                 (c.ignored_at_start ? ", ignored at start" : ""));
    PtyChild run;
    PtyOptions options;
    options.term = c.term;
    ASSERT_TRUE(test::pty_start(&run, options, [&c, &dir] {
      if (c.ignored_at_start) signal(c.signal_number, SIG_IGN);
      return test::exec_cvx(dir.path, "", {"EXPORT", "-B", "1", "-OUT", "OUT.TXT"});
    }));
    // The first notice waits for five seconds.
    ASSERT_TRUE(test::pty_read_until(&run, "Public Beta Release"));
    EXPECT_FALSE(is_sane(terminal_modes(run)));
    std::size_t before = run.out.size();
    kill(run.pid, c.signal_number);
    int ended_by = c.signal_number;
    if (c.ignored_at_start) {
      test::sleep_ms(100);
      test::pty_drain(&run);
      EXPECT_EQ(run.out.find(c.leave, before), std::string::npos) << "the signal was taken";
      EXPECT_FALSE(is_sane(terminal_modes(run)));
      kill(run.pid, SIGTERM);
      ended_by = SIGTERM;
    }
    ASSERT_TRUE(test::pty_finish(&run));
    // The shell reports 128 + n.
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == ended_by) << run.status;
    std::string after = run.out.substr(before);
    EXPECT_NE(after.find(c.leave), std::string::npos) << testing::PrintToString(after);
    EXPECT_EQ(after.find("$<"), std::string::npos) << testing::PrintToString(after);
    EXPECT_TRUE(is_sane(terminal_modes(run)));
    test::pty_close(&run);
  }
}

TEST_F(SignalsPty, ACrashPutsTheTerminalBackFirst) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    test::start_host_or_exit();
    put(30, 12, "WAITING");
    keyboard_check(nullptr);
    raise(SIGSEGV);
    return 0;
  }));
  ASSERT_TRUE(test::pty_finish(&child));
  EXPECT_FALSE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
  expect_given_back_after_waiting(child);
}

// Stands for a sanitizer or a debugger's helper that handled faults before the host
// started: it must see the fault itself, at its real address.
void report_fault(int, siginfo_t* info, void*) {
  char text[64];
  std::snprintf(text, sizeof text, "fault at %p, code %d", info->si_addr, info->si_code);
  test::child_report(text);
  _exit(7);
}

TEST_F(SignalsPty, AFaultReachesTheHandlerBeforeOursWithItsRealAddress) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    struct sigaction earlier {};
    earlier.sa_sigaction = report_fault;
    earlier.sa_flags = SA_SIGINFO;
    sigemptyset(&earlier.sa_mask);
    sigaction(SIGSEGV, &earlier, nullptr);
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 91;
    char text[64];
    std::snprintf(text, sizeof text, "fault at %p, code %d", page, SEGV_ACCERR);
    test::child_report(text);
    test::start_host_or_exit();
    put(30, 12, "WAITING");
    keyboard_check(nullptr);
    return static_cast<int>(*static_cast<volatile char*>(page));
  }));
  std::string expected = test::pty_next_report(&child);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(test::pty_next_report(&child), expected);
  ASSERT_TRUE(test::pty_finish(&child));
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 7) << child.status;
  expect_given_back_after_waiting(child);
}

volatile sig_atomic_t profiler_ticks = 0;
void profiler_tick(int) { profiler_ticks = profiler_ticks + 1; }
void installed_later(int) {}

std::string disposition(int signal_number) {
  struct sigaction current {};
  sigaction(signal_number, nullptr, &current);
  if (current.sa_flags & SA_SIGINFO) return "a handler";
  if (current.sa_handler == SIG_DFL) return "default";
  if (current.sa_handler == SIG_IGN) return "ignored";
  if (current.sa_handler == profiler_tick) return "the profiler's";
  if (current.sa_handler == installed_later) return "the later one";
  return "a handler";
}

TEST_F(SignalsPty, SignalsThatAreNotOursStayWithTheirOwner) {
  ASSERT_TRUE(test::pty_start(&child, {}, [] {
    // A profiler's timer and a signal ignored by whoever started the run.
    struct sigaction profiler {};
    profiler.sa_handler = profiler_tick;
    sigemptyset(&profiler.sa_mask);
    sigaction(SIGPROF, &profiler, nullptr);
    signal(SIGUSR2, SIG_IGN);
    test::start_host_or_exit();
    raise(SIGPROF);
    raise(SIGUSR2);
    test::child_report("running: SIGPROF " + disposition(SIGPROF) + " (" + std::to_string(profiler_ticks) +
                       " delivered), SIGUSR2 " + disposition(SIGUSR2) + ", SIGUSR1 " + disposition(SIGUSR1) +
                       ", SIGTERM " + disposition(SIGTERM));
    // Someone installs a handler of its own while the host runs: stopping keeps it.
    struct sigaction later {};
    later.sa_handler = installed_later;
    sigemptyset(&later.sa_mask);
    sigaction(SIGTERM, &later, nullptr);
    terminal_host_stop();
    test::child_report("stopped: SIGPROF " + disposition(SIGPROF) + ", SIGUSR2 " + disposition(SIGUSR2) + ", SIGUSR1 " +
                       disposition(SIGUSR1) + ", SIGTERM " + disposition(SIGTERM));
    return 0;
  }));
  EXPECT_EQ(test::pty_next_report(&child),
            "running: SIGPROF the profiler's (1 delivered), SIGUSR2 ignored, SIGUSR1 a handler, SIGTERM a handler");
  EXPECT_EQ(test::pty_next_report(&child),
            "stopped: SIGPROF the profiler's, SIGUSR2 ignored, SIGUSR1 default, SIGTERM the later one");
  ASSERT_TRUE(test::pty_finish(&child));
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0);
}

TEST_F(SignalsPty, EscOrCtrlCEndsAWaitOnAFifo) {
  const struct {
    const char* name;
    const char* typed;
    bool reader;  // one that opens the FIFO and never reads, so that writes wait
    bool box;     // the create error follows; else the run ends by SIGINT
  } cases[] = {
      {"Esc while no reader has come", "\x1b", false, true},
      {"Ctrl-C while no reader has come", "\x03", false, false},
      {"Ctrl-C while a write waits on the reader", "\x03", true, false},
  };
  test::TempDir base;
  // Far more text than the FIFO holds.
  ASSERT_EQ(test::run_binary(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "200", "--boards", "2",
                                                        "--text-bytes", "400000", base / "bbs"})
                .status,
            0);
  std::string cv = base / "bbs";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "OUT.FIFO").c_str(), 0600), 0);
    int reader = -1;
    if (c.reader) {
      reader = open((dir / "OUT.FIFO").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(reader, 0);
    }
    PtyChild run;
    ASSERT_TRUE(test::pty_start(&run, {}, [&dir, &cv] {
      return test::exec_cvx(dir.path, cv, {"EXPORT", "-B", "*", "-OUT", "OUT.FIFO"});
    }));
    ASSERT_TRUE(test::pty_read_until(&run, "Public Beta Release"));
    test::pty_type(&run, " ");
    ASSERT_TRUE(test::pty_read_until(&run, "*NOTICE*"));
    test::pty_type(&run, " ");
    // The output file is opened as soon as the progress window is up.
    ASSERT_TRUE(test::pty_read_until(&run, "Output File:"));
    if (c.reader) {
      test::sleep_ms(300);
      int pending = 0;
      ioctl(reader, FIONREAD, &pending);
      EXPECT_EQ(pending, fcntl(reader, F_GETPIPE_SZ)) << "the FIFO is full and the run waits on it";
    }
    int64_t typed_at = now_ms();
    test::pty_type(&run, c.typed);
    if (c.box) {
      ASSERT_TRUE(test::pty_read_until(&run, "Unable To Create Output File"));
      // Well before the two seconds the wait would last.
      EXPECT_LT(now_ms() - typed_at, 1500);
      test::pty_type(&run, " ");
      ASSERT_TRUE(test::pty_finish(&run));
      EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
    } else {
      ASSERT_TRUE(test::pty_finish(&run));
      EXPECT_LT(now_ms() - typed_at, 1500);
      EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT) << run.status;
    }
    EXPECT_NE(run.out.rfind(xterm_leave), std::string::npos);
    EXPECT_TRUE(is_sane(terminal_modes(run)));
    test::pty_close(&run);
    if (reader >= 0) close(reader);
  }
}

}  // namespace
}  // namespace cvx
