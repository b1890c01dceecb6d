// A full export of an archive replaces the file only whole: readers, a second run at
// the same time and a SIGKILL see last night's file or the whole new one; a mailbox
// locked by another program is waited for and then left alone; the new file keeps
// the old one's mode and owners, a link stays a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/lines.h"
#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::file_exists;
using test::list_dir;
using test::read_file;
using test::run_binary;
using test::RunResult;
using test::TempDir;

class ArchiveReplace : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv = dir / "bbs";

  void SetUp() override { ASSERT_EQ(test::make_sample_base(cv), 0); }

  RunResult export_to(const std::string& out, const std::vector<std::string>& options,
                      const std::vector<test::EnvSetting>& more_env = {}) {
    std::vector<std::string> args = {"EXPORT", "-OUT", out};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<test::EnvSetting> env = {{"CV", cv.c_str()}, {"CVX_DRIVE_C", cv.c_str()}, {"CVX_TRANSCRIPT", nullptr}};
    env.insert(env.end(), more_env.begin(), more_env.end());
    return run_binary(cvx_binary, args, env, dir.path);
  }
  RunResult shell(const std::string& command) { return test::run_shell(command, dir.path); }
  // The command line of a run in the shell, on the given base.
  std::string cvx_line(const std::string& base, const std::string& options) {
    return "CV='" + base + "' CVX_DRIVE_C='" + base + "' " + cvx_binary + " EXPORT " + options + " </dev/null";
  }
  // Hidden names left beside the archives.
  std::string leftovers() {
    RunResult r = shell("ls -A | grep -e '\\.cvx-' -e '\\.lock$' || true");
    return r.out;
  }
};

// The file is always one of the two wholes: last night's (board 1) or tonight's (every
// board), while a reader reads the name in a loop and the runs go on.
TEST_F(ArchiveReplace, AReaderSeesLastNightsArchiveOrTheWholeNewOne) {
  std::string big = dir / "big";
  ASSERT_EQ(run_binary(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "2000", "--boards", "4", big}).status, 0);
  ASSERT_EQ(shell(cvx_line(big, "-B '*' -OUT NEW.mbox --format=mbox")).status, 0);
  ASSERT_EQ(shell(cvx_line(big, "-B 1 -OUT OLD.mbox --format=mbox")).status, 0);
  ASSERT_EQ(shell("cp OLD.mbox R.mbox").status, 0);
  const std::string reader =
      "import hashlib, os\n"
      "seen = set()\n"
      "while not os.path.exists('stop'):\n"
      "    with open('R.mbox', 'rb') as f: seen.add(hashlib.sha256(f.read()).hexdigest())\n"
      "    if not os.path.exists('reading'): open('reading', 'w').close()\n"
      "print(len(seen)); print('\\n'.join(sorted(seen)))\n";
  test::write_file(dir / "reader.py", reader);
  // The runs start once the reader has read the name: a slow start of Python on a
  // busy machine would otherwise see nothing at all.
  RunResult r = shell(
      "python3 reader.py > seen & reader=$!; until [ -e reading ]; do sleep 0.01; done; "
      "for round in 1 2 3; do " +
      cvx_line(big, "-B '*' -OUT R.mbox --format=mbox") + " || exit 1; " +
      cvx_line(big, "-B 1 -OUT R.mbox --format=mbox") + " || exit 1; done; touch stop; wait $reader");
  ASSERT_EQ(r.status, 0) << r.err;
  std::string wholes = shell("sha256sum OLD.mbox NEW.mbox | cut -c1-64").out;
  std::string seen = read_file(dir / "seen");
  std::string digests = seen.substr(seen.find('\n') + 1);
  for (std::size_t at = 0; at < digests.size(); at = digests.find('\n', at) + 1) {
    std::string digest = digests.substr(at, 64);
    EXPECT_NE(wholes.find(digest), std::string::npos) << "a reader saw a part: " << digest;
  }
  EXPECT_GE(std::stoi(seen), 1);
  EXPECT_EQ(leftovers(), "");
}

// Two runs to one name at once (the cron job and a manual run): both end with 0 and
// the file is one of their two exports, whole; nothing is left beside it.
TEST_F(ArchiveReplace, TwoRunsAtOnceEachLeaveAWholeExport) {
  std::string big = dir / "big";
  ASSERT_EQ(run_binary(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "2000", "--boards", "4", big}).status, 0);
  ASSERT_EQ(shell(cvx_line(big, "-B 3 -OUT ONE.jsonl --format=jsonl")).status, 0);
  ASSERT_EQ(shell(cvx_line(big, "-B '*' -OUT ALL.jsonl --format=jsonl")).status, 0);
  std::string one = read_file(dir / "ONE.jsonl"), all = read_file(dir / "ALL.jsonl");
  for (int round = 0; round < 4; ++round) {
    RunResult r = shell(cvx_line(big, "-B 3 -OUT BOTH.jsonl --format=jsonl") + " & a=$!; " +
                        cvx_line(big, "-B '*' -OUT BOTH.jsonl --format=jsonl") + "; b=$?; wait $a; echo $? $b");
    EXPECT_EQ(r.out, "0 0\n") << r.err;
    std::string both = read_file(dir / "BOTH.jsonl");
    EXPECT_TRUE(both == one || both == all) << both.size();
  }
  EXPECT_EQ(leftovers(), "");
}

// SIGKILL at moments spread over the run: the name holds last night's file or the
// whole new one. A hidden name can be left only between its link and its rename, then
// holding the whole new file; the next run removes it.
TEST_F(ArchiveReplace, SigkillLeavesLastNightsArchiveOrTheWholeNewOne) {
  std::string big = dir / "big";
  ASSERT_EQ(run_binary(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "3000", "--boards", "3", big}).status, 0);
  ASSERT_EQ(shell(cvx_line(big, "-B '*' -OUT NEW.mbox --format=mbox")).status, 0);
  ASSERT_EQ(shell(cvx_line(big, "-B 2 -OUT K.mbox --format=mbox")).status, 0);
  std::string whole = read_file(dir / "NEW.mbox"), last_night = read_file(dir / "K.mbox");
  int killed = 0;
  for (int delay_ms : {1, 3, 6, 10, 15, 20, 30, 40, 55, 70, 90, 120}) {
    RunResult r = shell(cvx_line(big, "-B '*' -OUT K.mbox --format=mbox") + " 2>/dev/null & pid=$!; sleep " +
                        std::to_string(delay_ms / 1000.0) + "; kill -KILL $pid; wait $pid; echo $?");
    std::string now = read_file(dir / "K.mbox");
    EXPECT_TRUE(now == last_night || now == whole) << "a part after " << delay_ms << " ms: " << now.size();
    if (r.out == "137\n") ++killed;
    // Killed while the locks were being taken around the rename: the dot-lock, or the
    // name it was being made under, may stay too; a dot-lock then stands until it is
    // five minutes old, so the test takes it away as that rule would.
    for (const std::string& name : test::lines_of(leftovers())) {
      if (name == "K.mbox.lock" || name.rfind(".K.mbox.lock.cvx-", 0) == 0) {
        ::unlink((dir / name).c_str());
        continue;
      }
      EXPECT_EQ(name.rfind(".K.mbox.cvx-", 0), 0u) << name;
      EXPECT_TRUE(read_file(dir / name) == whole) << "a part under " << name;
      // Its process's number may be another's by the end of the test on a busy
      // machine, and a live process's name stays: the removal is tried below with a
      // number no process has.
      ::unlink((dir / name).c_str());
    }
    last_night = now;
  }
  EXPECT_GT(killed, 0) << "every run ended before its signal";
  // A hidden name of a run that no longer runs, as SIGKILL leaves one: the next run
  // removes it, and one of a run still going stays.
  test::write_file(dir / ".K.mbox.cvx-999999999", "a dead run's");
  std::string alive = ".K.mbox.cvx-" + std::to_string(::getpid());
  test::write_file(dir / alive, "a live run's");
  ASSERT_EQ(export_to("K.mbox", {"-B", "1", "--format=mbox"}).status, 0);
  EXPECT_EQ(leftovers(), alive + "\n");
}

// A mailbox another program holds locked, by an fcntl lock or a dot-lock: the run waits,
// then is refused naming the lock, the file untouched; the dry run is refused the same
// way. A lock given back during the wait is taken; a dot-lock older than five minutes
// is a dead program's and is removed.
TEST_F(ArchiveReplace, ALockedMailboxIsWaitedForThenLeftAlone) {
  test::write_file(dir / "ALL.MBOX", "last night's mailbox\n");
  const std::string holder =
      "import fcntl, os, sys, time\n"
      "f = open('ALL.MBOX', 'r+')\n"
      "fcntl.lockf(f, fcntl.LOCK_EX)\n"
      "open('held', 'w').close()\n"
      "time.sleep(float(sys.argv[1]))\n";
  test::write_file(dir / "holder.py", holder);
  const std::string hold = "rm -f held; python3 holder.py ";
  const std::string until_held = " & h=$!; while [ ! -e held ]; do sleep 0.01; done; ";
  struct Case {
    const char* what;
    std::string before;  // shell lines that take the lock
    const char* lock;    // as the refusal names it
  } cases[] = {
      {"fcntl", hold + "30" + until_held, "an fcntl lock on ALL.MBOX"},
      {"dot-lock", "echo 4242 > ALL.MBOX.lock; ", "ALL.MBOX.lock"},
  };
  for (const Case& c : cases) {
    for (const char* dry_run : {"--dry-run ", ""}) {
      SCOPED_TRACE(std::string(c.what) + " " + dry_run);
      RunResult r = shell(c.before + "CVX_LOCK_WAIT_MS=300 " +
                          cvx_line(cv, std::string(dry_run) + "-B '*' -OUT ALL.MBOX --format=mbox") +
                          "; echo $?; kill $h 2>/dev/null; wait 2>/dev/null; rm -f ALL.MBOX.lock");
      EXPECT_EQ(r.out.substr(r.out.size() - 2), "1\n") << r.out;
      EXPECT_NE(r.err.find("cvx: cannot replace the output file ALL.MBOX: another program keeps it locked (" +
                           std::string(c.lock) + ")\n"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find("cvx: ALL.MBOX was left as it was\n"), std::string::npos) << r.err;
      EXPECT_EQ(read_file(dir / "ALL.MBOX"), "last night's mailbox\n");
      EXPECT_EQ(leftovers(), "");
    }
  }
  // Held for a moment of the wait, then given back.
  RunResult r =
      shell(hold + "0.3" + until_held + cvx_line(cv, "-B '*' -OUT ALL.MBOX --format=mbox") + "; echo $?; wait $h");
  EXPECT_EQ(r.out, "0\n") << r.err;
  EXPECT_EQ(read_file(dir / "ALL.MBOX").rfind("From ", 0), 0u);

  test::write_file(dir / "ALL.MBOX", "last night's mailbox\n");
  test::write_file(dir / "ALL.MBOX.lock", "4242\n");
  ASSERT_EQ(shell("touch -d '6 minutes ago' ALL.MBOX.lock").status, 0);
  r = export_to("ALL.MBOX", {"-B", "*", "--format=mbox"}, {{"CVX_LOCK_WAIT_MS", "300"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "ALL.MBOX").rfind("From ", 0), 0u);
  EXPECT_FALSE(file_exists(dir / "ALL.MBOX.lock"));
  EXPECT_EQ(leftovers(), "");
}

// The new file takes the old one's mode (and, as root, its owner and group); a link
// as -OUT stays a link and the file it names is replaced; a hard link to the old
// file keeps last night's contents; a name with nothing there gets the usual mode.
TEST_F(ArchiveReplace, TheNewFileKeepsTheModeAndOwnersAndLinksStay) {
  test::write_file(dir / "ALL.MBOX", "last night's\n");
  ASSERT_EQ(::chmod((dir / "ALL.MBOX").c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / "ALL.MBOX").c_str(), 12345, 23456), 0);
  }
  ASSERT_EQ(::link((dir / "ALL.MBOX").c_str(), (dir / "KEPT.MBOX").c_str()), 0);
  struct stat old_st;
  ASSERT_EQ(::stat((dir / "ALL.MBOX").c_str(), &old_st), 0);
  ASSERT_EQ(export_to("ALL.MBOX", {"-B", "1", "--format=mbox"}).status, 0);
  struct stat st;
  ASSERT_EQ(::stat((dir / "ALL.MBOX").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
  }
  EXPECT_NE(st.st_ino, old_st.st_ino);
  EXPECT_EQ(read_file(dir / "ALL.MBOX").rfind("From ", 0), 0u);
  EXPECT_EQ(read_file(dir / "KEPT.MBOX"), "last night's\n");

  test::make_dir(dir / "archive");
  test::write_file(dir / "archive/real.jsonl", "last night's\n");
  ASSERT_EQ(::symlink("archive/real.jsonl", (dir / "link.jsonl").c_str()), 0);
  ASSERT_EQ(::symlink("archive/new.jsonl", (dir / "dangling.jsonl").c_str()), 0);
  for (const char* name : {"link.jsonl", "dangling.jsonl"}) {
    ASSERT_EQ(export_to(name, {"-B", "1", "--format=jsonl"}).status, 0) << name;
    struct stat link_st;
    ASSERT_EQ(::lstat((dir / name).c_str(), &link_st), 0);
    EXPECT_TRUE(S_ISLNK(link_st.st_mode)) << name;
  }
  std::string real = read_file(dir / "archive/real.jsonl");
  EXPECT_EQ(real.rfind("{\"board\":1,", 0), 0u) << real;
  EXPECT_EQ(read_file(dir / "archive/new.jsonl"), real);
  ASSERT_EQ(::stat((dir / "archive/new.jsonl").c_str(), &st), 0);
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(shell("ls -A archive").out, "new.jsonl\nreal.jsonl\n");
}

// A FIFO and standard output are written directly, nothing made beside them: what the
// reader gets is the export a regular file gets.
TEST_F(ArchiveReplace, AFifoAndStandardOutputAreWrittenDirectly) {
  ASSERT_EQ(export_to("FILE.mbox", {"-B", "*", "--format=mbox"}).status, 0);
  ASSERT_EQ(shell("mkfifo F.mbox").status, 0);
  RunResult r = shell("cat F.mbox > got & " + cvx_line(cv, "-B '*' -OUT F.mbox --format=mbox") + "; wait");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "got"), read_file(dir / "FILE.mbox"));
  struct stat st;
  ASSERT_EQ(::lstat((dir / "F.mbox").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  r = shell(cvx_line(cv, "-B '*' -OUT /proc/self/fd/1 --format=mbox") + " | cat > piped");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "piped"), read_file(dir / "FILE.mbox"));
  EXPECT_EQ(leftovers(), "");
}

}  // namespace
}  // namespace cvx
