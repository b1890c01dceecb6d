// What --update refuses, and what a run that cannot finish leaves: the archive as it
// was before the run, told by the outcome (the bytes, the note beside the file, the
// status, the line on standard error), never by how long anything took.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_snapshot.h"
#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::file_exists;
using test::make_base;
using test::read_file;
using test::run_binary;
using test::run_shell;
using test::RunResult;
using test::TempDir;
using test::write_file;

const char archive_messages[] = CVX_SOURCE_DIR "/tests/e2e/scripts/archive_messages.py";

const char two_boards[] = R"(
board 1 "General Chat"
board 2 "Sysop Corner"
message 1 1
  from "Pat Sample"
  to "All"
  subject "Hello"
  date "03-14-94"
  time "09:12"
  line "Hello there."
end
message 2 2
  from "Sysop"
  to "All"
  subject "Rules"
  date "03-15-94"
  time "08:00"
  line "Be kind."
  line "Read the bulletins before you post, and keep to the board's subject: General Chat is for"
  line "everything else. Files go to the file areas, not into messages. Quote only what you answer."
  line "The sysop reads every board and answers questions on this one within a day or two."
  line "Accounts that stay silent for a year are removed; write to the sysop to keep yours."
  line "Have fun, and welcome to the board."
end
message 3 1
  from "Lee Example"
  to "Pat Sample"
  subject "Re: Hello"
  date "03-14-94"
  time "10:00"
  prev 1
  line "Hello back."
  line "A second line, for a message that is not too short to cut."
end
)";

std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

// When the shell sends its signal: in even rounds after a random pause, in odd ones as
// soon as the archive has grown past its old length (it is appending then), or after
// a bounded count of looks when it finished too soon to be seen.
std::string moment(int round, int pause_us, std::size_t old_length) {
  if (round % 2 == 0) return "sleep " + std::to_string(pause_us / 1e6);
  return "i=0; while [ $(stat -c %s BIG.MBOX) -le " + std::to_string(old_length) +
         " ] && [ $i -lt 2000 ]; do i=$((i+1)); done";
}

class UpdateFailures : public ::testing::Test {
 protected:
  TempDir dir;
  std::string base = dir / "bbs";

  void SetUp() override { ASSERT_EQ(make_base(dir.path, two_boards), 0); }

  RunResult cvx(const std::vector<std::string>& options, const std::string& boards = "*", const std::string& cv = "") {
    std::vector<std::string> args = {"EXPORT", "-B", boards, "--no-notices"};
    args.insert(args.end(), options.begin(), options.end());
    std::string where = cv.empty() ? base : cv;
    return run_binary(cvx_binary, args, {{"CV", where.c_str()}, {"CVX_LOCK_WAIT_MS", "300"}}, dir.path);
  }

  std::string note_of(const std::string& name) { return dir / ("." + name + ".cvx-update"); }

  // The archive of some boards: an update of every board then has messages to add.
  void make_archive(const std::string& name, const char* format, const std::string& boards = "1") {
    RunResult r = cvx({"-OUT", name, format}, boards);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // The run was refused with one cvx: line that says `why`, and the directory's
  // files are exactly as they were.
  void expect_refused(const std::vector<std::string>& options, const std::string& why) {
    std::vector<test::FileSnapshot> before = test::snapshot_files(dir.path);
    RunResult r = cvx(options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cvx: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
    EXPECT_EQ(test::snapshot_difference(before, test::snapshot_files(dir.path)), "");
  }
};

// Files --update does not add to, each left exactly as it was.
TEST_F(UpdateFailures, WhatIsNotAnArchiveAsCvxWritesItIsRefusedUntouched) {
  make_archive("GOOD.MBOX", "--format=mbox");
  make_archive("GOOD.JSONL", "--format=jsonl");
  std::string mbox = read_file(dir / "GOOD.MBOX");
  std::string jsonl = read_file(dir / "GOOD.JSONL");
  // The earlier rule's mailbox: CVX's fields, no X-BBS-ID-Rule, IDs of numbers.
  std::string earlier;
  std::istringstream lines(mbox);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("X-BBS-ID-Rule:", 0) == 0) continue;
    if (line.rfind("Message-ID:", 0) == 0) line = "Message-ID: <1@cvx-bd7ad73c16.invalid>";
    earlier += line + "\n";
  }
  write_file(dir / "EARLIER.MBOX", earlier);
  write_file(dir / "EARLIER.JSONL",
             "{\"board\":1,\"board_name\":\"General Chat\",\"number\":1,\"position\":1,\"count\":2,"
             "\"text\":\"Hello there.\\n\",\"kludges\":[]}\n");
  write_file(dir / "TEXT.MBOX", "Dear diary,\nnothing happened.\n");
  write_file(dir / "OTHER.MBOX",
             "From someone@example.org Mon Mar 14 09:12:00 1994\nFrom: someone@example.org\n"
             "Subject: Lunch\nMessage-ID: <lunch@example.org>\n\nNoon?\n\n");
  write_file(dir / "CUT.JSONL", jsonl.substr(0, jsonl.size() - 20));
  write_file(dir / "CUT.MBOX", mbox.substr(0, mbox.size() - 2));
  write_file(dir / "LINES.JSONL", "{\"message_id\": \"not CVX's\"}\n");

  struct Case {
    const char* name;
    const char* format;
    const char* why;
  };
  const Case cases[] = {
      {"EARLIER.MBOX", "--format=mbox",
       "EARLIER.MBOX was written with the earlier Message-ID rule: make one full export first"},
      {"EARLIER.JSONL", "--format=jsonl",
       "EARLIER.JSONL was written with the earlier Message-ID rule: make one full export first"},
      {"TEXT.MBOX", "--format=mbox", "TEXT.MBOX is not a mailbox as CVX writes it: it does not start with a From line"},
      {"OTHER.MBOX", "--format=mbox", "OTHER.MBOX is not a mailbox as CVX writes it"},
      {"CUT.JSONL", "--format=jsonl", "CUT.JSONL is not JSON Lines as CVX writes them: its last line is cut"},
      {"CUT.MBOX", "--format=mbox", "CUT.MBOX is not a mailbox as CVX writes it: its last message is cut"},
      {"LINES.JSONL", "--format=jsonl", "LINES.JSONL is not JSON Lines as CVX writes them"},
      {"GOOD.MBOX", "--format=jsonl", "GOOD.MBOX is not JSON Lines as CVX writes them"},
      {"GOOD.JSONL", "--format=mbox", "GOOD.JSONL is not a mailbox as CVX writes it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused({"-OUT", c.name, c.format, "--update"}, c.why);
    expect_refused({"-OUT", c.name, c.format, "--update", "--dry-run"}, c.why);
  }
}

// Names that are not files to append to, and the text format, which has no update.
TEST_F(UpdateFailures, AFifoADeviceStandardOutputAndTheTextFormatAreRefused) {
  ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {"PIPE", "it is a FIFO"},
      {"/dev/null", "it is a device"},
      {"/dev/stdout", "it is a standard stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_refused({"-OUT", c.name, "--format=mbox", "--update"}, c.why);
  }
  RunResult r = cvx({"-OUT", "ALL.TXT", "--update"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--update adds to an archive"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(dir / "ALL.TXT"));
}

// A lock another program holds, through fcntl or as a dot-lock, refuses the update
// and leaves the file; a dot-lock older than five minutes is a dead program's and is
// removed.
TEST_F(UpdateFailures, LocksHeldByAnotherProgramRefuseTheUpdate) {
  make_archive("ALL.MBOX", "--format=mbox");
  std::string archive = dir / "ALL.MBOX";

  // The fcntl lock, held by a Python process until the shell that started it ends
  // and its FIFO has no writer.
  std::string before = read_file(archive);
  ASSERT_EQ(::mkfifo((dir / "hold").c_str(), 0600), 0);
  std::string script =
      "(python3 -c 'import fcntl, sys; f = open(sys.argv[1], \"r+\"); fcntl.lockf(f, fcntl.LOCK_EX); "
      "print(\"locked\", flush=True); sys.stdin.read()' ALL.MBOX <hold >ready &); exec 3>hold; "
      "while ! grep -q locked ready; do sleep 0.05; done; "
      "CV=" +
      shell_quoted(base) + " CVX_LOCK_WAIT_MS=300 " + shell_quoted(cvx_binary) +
      " EXPORT -B '*' -OUT ALL.MBOX --format=mbox --update --no-notices; echo status=$?";
  RunResult r = run_shell(script, dir.path);
  EXPECT_NE(r.out.find("status=1"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.err.find("cannot update ALL.MBOX: another program keeps it locked"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(archive), before);
  EXPECT_FALSE(file_exists(archive + ".lock"));

  write_file(archive + ".lock", "4242\n");
  expect_refused({"-OUT", "ALL.MBOX", "--format=mbox", "--update"}, "ALL.MBOX.lock");
  expect_refused({"-OUT", "ALL.MBOX", "--format=mbox", "--update", "--dry-run"}, "ALL.MBOX.lock");
  EXPECT_EQ(read_file(archive), before);

  // Ten minutes old: stale.
  ASSERT_EQ(run_shell("touch -d '10 minutes ago' " + shell_quoted(archive + ".lock")).status, 0);
  r = cvx({"-OUT", "ALL.MBOX", "--format=mbox", "--update", "--verbose"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("added 1 message "), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(archive + ".lock"));
}

// A night whose text file ends early, and one whose file may not grow past its size
// (ulimit -f), leave the archive at its old length, with no note beside it.
TEST_F(UpdateFailures, AFailedNightCutsTheArchiveBackToItsOldLength) {
  for (const char* format : {"--format=mbox", "--format=jsonl"}) {
    SCOPED_TRACE(format);
    std::string name = std::string(format) == "--format=mbox" ? "ALL.MBOX" : "ALL.JSONL";
    make_archive(name, format, "2");
    std::string before = read_file(dir / name);

    // Room for less than a block more than the file has: the messages of board 1
    // do not fit.
    std::string limited = "ulimit -f " + std::to_string(before.size() / 512 + 1) + "; CV=" + shell_quoted(base) +
                          " exec " + shell_quoted(cvx_binary) + " EXPORT -B '*' -OUT " + name + " " + format +
                          " --update --no-notices";
    RunResult r = run_shell(limited, dir.path);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(name + " was left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / name), before);
    EXPECT_FALSE(file_exists(note_of(name)));

    // Board 1's first message is added; the second's text ends early.
    std::string cut = dir / "cut";
    struct stat text;
    ASSERT_EQ(::stat((base + "/MSGTXT.BBS").c_str(), &text), 0);
    ASSERT_EQ(make_base(dir.path, std::string(two_boards) + "truncate MSGTXT.BBS " + std::to_string(text.st_size - 10),
                        "cut"),
              0);
    r = cvx({"-OUT", name, format, "--update"}, "*", cut);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(name + " was left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / name), before);
    EXPECT_FALSE(file_exists(note_of(name)));
  }
}

// The note of a run killed while it appended: the next run cuts the file back to the
// length it gives before anything else, says so, and then adds what is missing; a
// dry run reads the file only up to that length.
TEST_F(UpdateFailures, AKilledRunsNoteCutsTheFileBackFirst) {
  make_archive("ALL.MBOX", "--format=mbox");
  std::string archive = dir / "ALL.MBOX";
  std::string good = read_file(archive);
  std::string half = "From pat.sample@cvx.invalid Mon Mar 14 09:12:00 1994\nFrom: Pat Sample\nSubj";
  write_file(archive, good + half);
  struct stat st;
  ASSERT_EQ(::stat(archive.c_str(), &st), 0);
  write_file(note_of("ALL.MBOX"), "cvx update note\nlength " + std::to_string(good.size()) + "\ndevice " +
                                      std::to_string(st.st_dev) + "\ninode " + std::to_string(st.st_ino) + "\n");

  RunResult r = cvx({"-OUT", "ALL.MBOX", "--format=mbox", "--update", "--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 message to add"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(archive), good + half);

  r = cvx({"-OUT", "ALL.MBOX", "--format=mbox", "--update"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("cvx: ALL.MBOX was cut back from " + std::to_string(good.size() + half.size()) + " to " +
                       std::to_string(good.size()) + " bytes"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(file_exists(note_of("ALL.MBOX")));
  std::string after = read_file(archive);
  EXPECT_EQ(after.compare(0, good.size(), good), 0);
  EXPECT_EQ(after.find(half), std::string::npos);
  RunResult listed = run_shell("python3 " + std::string(archive_messages) + " mbox ALL.MBOX | wc -l", dir.path);
  EXPECT_EQ(listed.out, "3\n");
}

// A signal that ends an update, at a random moment: the archive is last night's,
// byte for byte, or the whole update, never a part of it, and no note is left.
TEST_F(UpdateFailures, ASignalAtAnyMomentLeavesTheArchiveAsItWasOrWhole) {
  std::string big = dir / "big";
  ASSERT_EQ(test::run_mkbase(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "6000", "--boards", "12", big}), 0);
  int cut_backs = 0;
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 100000);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    ::unlink((dir / "BIG.MBOX").c_str());
    ASSERT_EQ(cvx({"-OUT", "BIG.MBOX", "--format=mbox"}, "1;2;3", big).status, 0);
    std::string first = read_file(dir / "BIG.MBOX");
    std::string run = "CV=" + shell_quoted(big) + " " + shell_quoted(cvx_binary) +
                      " EXPORT -B '*' -OUT BIG.MBOX --format=mbox --update --no-notices & " +
                      moment(round, delay_us(random), first.size()) + "; kill -TERM $! 2>/dev/null; wait";
    RunResult r = run_shell(run, dir.path);
    std::string after = read_file(dir / "BIG.MBOX");
    ASSERT_EQ(after.compare(0, first.size(), first), 0);
    if (r.err.find("BIG.MBOX was left as it was") != std::string::npos) {
      ++cut_backs;
      EXPECT_EQ(after, first);
    }
    if (after != first) {
      // The whole update: what the next update adds is nothing.
      RunResult again = cvx({"-OUT", "BIG.MBOX", "--format=mbox", "--update", "--verbose"}, "*", big);
      EXPECT_NE(again.err.find("added 0 messages"), std::string::npos) << again.err;
    } else if (r.err.find("was left as it was") == std::string::npos) {
      // Ended before it appended: it said nothing, or it had not started.
      EXPECT_EQ(r.err.find("BIG.MBOX"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(file_exists(note_of("BIG.MBOX")));
    EXPECT_FALSE(file_exists(dir / "BIG.MBOX.lock"));
  }
  std::printf("%d of the signals landed while messages were being appended\n", cut_backs);
}

// An update killed at a random moment leaves at worst its note; the next run cuts
// the file back to the length the note gives, says so, and brings the archive up to
// date: the first night's bytes its beginning, every message once.
TEST_F(UpdateFailures, AnUpdateKilledAtAnyMomentIsCutBackByTheNextRun) {
  std::string big = dir / "big";
  ASSERT_EQ(test::run_mkbase(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "6000", "--boards", "12", big}), 0);
  std::mt19937 random(std::random_device{}());
  // About as long as the whole update takes here; many land after its end.
  std::uniform_int_distribution<int> delay_us(0, 100000);
  int cut_backs = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    ::unlink((dir / "BIG.MBOX").c_str());
    ASSERT_EQ(cvx({"-OUT", "BIG.MBOX", "--format=mbox"}, "1;2;3", big).status, 0);
    std::string first = read_file(dir / "BIG.MBOX");
    std::string run = "CV=" + shell_quoted(big) + " " + shell_quoted(cvx_binary) +
                      " EXPORT -B '*' -OUT BIG.MBOX --format=mbox --update --no-notices & " +
                      moment(round, delay_us(random), first.size()) + "; kill -KILL $! 2>/dev/null; wait";
    run_shell(run, dir.path);
    std::string killed = read_file(dir / "BIG.MBOX");
    EXPECT_EQ(killed.compare(0, first.size(), first), 0);
    bool noted = file_exists(note_of("BIG.MBOX"));
    // A SIGKILL can leave the dot-lock too: by the next night it is stale.
    if (file_exists(dir / "BIG.MBOX.lock")) {
      ASSERT_EQ(run_shell("touch -d '10 minutes ago' BIG.MBOX.lock", dir.path).status, 0);
    }

    RunResult r = cvx({"-OUT", "BIG.MBOX", "--format=mbox", "--update"}, "*", big);
    ASSERT_EQ(r.status, 0) << r.err;
    if (noted && killed.size() > first.size()) {
      ++cut_backs;
      EXPECT_NE(r.err.find("BIG.MBOX was cut back from " + std::to_string(killed.size())), std::string::npos) << r.err;
    }
    EXPECT_FALSE(file_exists(note_of("BIG.MBOX")));
    std::string after = read_file(dir / "BIG.MBOX");
    EXPECT_EQ(after.compare(0, first.size(), first), 0);
    RunResult listed = run_shell("python3 " + std::string(archive_messages) + " mbox BIG.MBOX", dir.path);
    std::istringstream lines(listed.out);
    std::set<std::string> ids;
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) ids.insert(line.substr(0, line.find('\t')));
    EXPECT_EQ(count, 6000u);
    EXPECT_EQ(ids.size(), 6000u);
  }
  // Not asserted: where a kill lands is chance. Said for whoever reads the log.
  std::printf("%d of the kills landed while messages were being appended\n", cut_backs);
}

}  // namespace
}  // namespace cvx
