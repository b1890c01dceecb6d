// --dry-run reads and selects what the export would and writes nothing, its counts
// the real run's, and fails where the real run fails; --verbose says what the real
// run wrote, in the file's own numbers, also before an error.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/lines.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::make_base;
using test::read_file;
using test::run_binary;
using test::RunResult;
using test::TempDir;

// Every entry below a directory, itself included, with its inode, size, mode and the
// times a write or a change of its entry moves (reading moves only the access time).
std::string tree_listing(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return path + " missing\n";
  std::string line = path + " ino " + std::to_string(st.st_ino) + " size " + std::to_string(st.st_size) + " mode " +
                     std::to_string(st.st_mode) + " mtime " + std::to_string(st.st_mtim.tv_sec) + "." +
                     std::to_string(st.st_mtim.tv_nsec) + " ctime " + std::to_string(st.st_ctim.tv_sec) + "." +
                     std::to_string(st.st_ctim.tv_nsec) + "\n";
  if (!S_ISDIR(st.st_mode)) return line;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) line += tree_listing(path + "/" + name);
  return line;
}

std::size_t headers_in(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("Message : #"); at != std::string::npos; at = text.find("Message : #", at + 1))
    ++count;
  return count;
}

class DryRunAndVerbose : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv = dir / "bbs";
  void SetUp() override {
    ASSERT_EQ(test::make_sample_base(cv), 0);
    test::make_dir(dir / "out");
  }
  RunResult run(const std::vector<std::string>& args) {
    return run_binary(cvx_binary, args, {{"CV", cv.c_str()}, {"CVX_DRIVE_C", cv.c_str()}, {"CVX_TRANSCRIPT", nullptr}},
                      dir.path);
  }
};

// Nothing is created, emptied or changed, and each file's line holds the numbers the
// real run then writes.
TEST_F(DryRunAndVerbose, ADryRunTouchesNothingAndCountsWhatTheRealRunWrites) {
  test::write_file(dir / "out/ALL.TXT", "an older export\n");
  test::write_file(dir / "out/ALL003.TXT", "an older board file\n");
  struct Case {
    std::vector<std::string> options;
    std::string lines;  // what the dry run writes on standard output
  } cases[] = {
      {{"-B", "*", "-OUT", "out/ALL.TXT"}, "out/ALL.TXT: 21 messages from boards 1 to 5 (8,958 bytes)\n"},
      {{"-B", "1;2;4;5", "-OUT", "out/SOME.TXT"},
       "out/SOME.TXT: 17 messages from boards 1, 2, 4 and 5 (7,096 bytes)\n"},
      {{"-B", "1;3;9", "-MULTIPLE", "-OUT", "out/ALL.TXT"},
       "out/ALL001.TXT: 8 messages from board 1 (3,493 bytes)\nout/ALL003.TXT: 4 messages from board 3 (1,862 "
       "bytes)\n"},
      {{"-B", "2", "-FROM", "nobody at all", "-OUT", "out/NONE.TXT"}, "out/NONE.TXT: 0 messages (0 bytes)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"EXPORT", "--dry-run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string before = tree_listing(dir.path);
    RunResult dry = run(args);
    EXPECT_EQ(dry.status, 0) << c.options[1] << dry.err;
    EXPECT_EQ(dry.out, c.lines) << c.options[1];
    EXPECT_EQ(tree_listing(dir.path), before) << c.options[1];

    // The real run, file by file.
    args.erase(args.begin() + 1);
    RunResult real = run(args);
    ASSERT_EQ(real.status, 0) << real.err;
    for (const std::string& line : test::lines_of(c.lines)) {
      std::string name = line.substr(0, line.find(':'));
      std::string text = read_file(dir / name);
      unsigned long messages = std::stoul(line.substr(name.size() + 2));
      std::string bytes = line.substr(line.rfind('(') + 1);
      bytes.erase(std::remove(bytes.begin(), bytes.end(), ','), bytes.end());
      EXPECT_EQ(headers_in(text), messages) << line;
      EXPECT_EQ(text.size(), std::stoul(bytes)) << line;
    }
  }
}

// A damaged base stops the dry run where it stops the real one: the text blocks are
// read too.
TEST_F(DryRunAndVerbose, ADryRunMeetsTheDamageTheRealRunMeets) {
  TempDir damaged;
  ASSERT_EQ(test::make_base(damaged.path, std::string(test::one_message_base) + "truncate MSGTXT.BBS 100\n"), 0);
  std::string base = damaged / "bbs";
  std::vector<test::EnvSetting> env = {{"CV", base.c_str()}, {"CVX_TRANSCRIPT", nullptr}};
  RunResult dry = run_binary(cvx_binary, {"EXPORT", "--dry-run", "-B", "1", "-OUT", "X.TXT"}, env, damaged.path);
  RunResult real = run_binary(cvx_binary, {"EXPORT", "-B", "1", "-OUT", "Y.TXT"}, env, damaged.path);
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.status, real.status);
  EXPECT_EQ(dry.err, real.err);
  EXPECT_NE(dry.err.find("Unexpected End Of MSGTXT File"), std::string::npos) << dry.err;
  EXPECT_FALSE(test::file_exists(damaged / "X.TXT"));
  // And a name the real run refuses is refused without being touched.
  std::string before = tree_listing(base);
  RunResult refused =
      run_binary(cvx_binary, {"EXPORT", "--dry-run", "-B", "1", "-OUT", base + "/MSGIDX.BBS"}, env, damaged.path);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("it is a file of the message base"), std::string::npos) << refused.err;
  EXPECT_EQ(tree_listing(base), before);
}

// An output name the real run cannot create, a directory or a name in a directory
// that is not there, fails the dry run with the same status and lines, and nothing
// is made.
TEST_F(DryRunAndVerbose, ADryRunFailsWhereTheRealRunCannotCreateItsFile) {
  const std::vector<std::string> cases[] = {
      {"-B", "1", "-OUT", "out"},
      {"-B", "1", "-OUT", "missing/ALL.TXT"},
      {"-B", "1;3", "-MULTIPLE", "-OUT", "missing/ALL.TXT"},
  };
  for (const std::vector<std::string>& options : cases) {
    std::string where = options.back() + (options.size() > 4 ? " per board" : "");
    std::vector<std::string> args = {"EXPORT"};
    args.insert(args.end(), options.begin(), options.end());
    RunResult real = run(args);
    EXPECT_EQ(real.status, 1) << where;
    EXPECT_NE(real.err.find("Unable To Create Output File"), std::string::npos) << where << real.err;
    std::string before = tree_listing(dir.path);
    args.insert(args.begin() + 1, "--dry-run");
    RunResult dry = run(args);
    EXPECT_EQ(dry.status, real.status) << where;
    EXPECT_EQ(dry.err, real.err) << where;
    EXPECT_EQ(dry.out, "") << where;
    EXPECT_EQ(tree_listing(dir.path), before) << where;
  }
  EXPECT_FALSE(test::file_exists(dir / "missing"));
}

TEST_F(DryRunAndVerbose, VerboseSaysWhatWasWrittenInTheFilesOwnNumbers) {
  RunResult single = run({"EXPORT", "--verbose", "-B", "*", "-OUT", "out/ALL.TXT"});
  EXPECT_EQ(single.status, 0);
  std::string all = read_file(dir / "out/ALL.TXT");
  ASSERT_EQ(headers_in(all), 21u);
  ASSERT_EQ(all.size(), 8958u);
  EXPECT_EQ(single.err, "cvx: wrote 21 messages from 5 boards to out/ALL.TXT (8,958 bytes)\n");
  EXPECT_EQ(single.out, "");

  RunResult per_board = run({"EXPORT", "-B", "1;3", "-M", "-OUT", "out/ALL.TXT", "--verbose"});
  EXPECT_EQ(per_board.status, 0);
  std::string one = read_file(dir / "out/ALL001.TXT"), three = read_file(dir / "out/ALL003.TXT");
  ASSERT_EQ(headers_in(one) + headers_in(three), 12u);
  ASSERT_EQ(one.size() + three.size(), 5355u);
  EXPECT_EQ(per_board.err, "cvx: wrote 12 messages from 2 boards to 2 files (5,355 bytes)\n");

  // A control byte of the name reaches neither the terminal nor a script raw.
  RunResult odd = run({"EXPORT", "--verbose", "-B", "1", "-OUT", "out/a\x1b[2J.txt"});
  EXPECT_EQ(odd.err, "cvx: wrote 8 messages from 1 board to out/a\\x1b[2J.txt (3,493 bytes)\n");
  RunResult odd_dry = run({"EXPORT", "--dry-run", "-B", "1", "-OUT", "out/b\x1b[2J.txt"});
  EXPECT_EQ(odd_dry.out, "out/b\\x1b[2J.txt: 8 messages from board 1 (3,493 bytes)\n");

  // Nothing written: said as it is, and warned of; --quiet keeps the line asked for.
  RunResult none = run({"EXPORT", "--verbose", "-B", "2", "-FROM", "nobody at all", "-OUT", "out/NONE.TXT"});
  EXPECT_EQ(none.err,
            "cvx: wrote 0 messages from 0 boards to out/NONE.TXT (0 bytes)\n"
            "cvx: warning: the export wrote no message\n");
  RunResult quiet = run({"EXPORT", "--verbose", "--quiet", "-B", "2", "-FROM", "nobody", "-OUT", "out/NONE.TXT"});
  EXPECT_EQ(quiet.err, "cvx: wrote 0 messages from 0 boards to out/NONE.TXT (0 bytes)\n");
}

// Messages in a file of any format: text headers, mailbox messages, JSON Lines.
std::size_t messages_in(const std::string& name, const std::string& text) {
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) return headers_in(text);
  const std::string mark = name.find(".mbox") != std::string::npos ? "\nX-BBS-Message: " : "\n";
  std::size_t count = 0;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++count;
  return count;
}

// A run of one file per board that fails at a later board leaves the files before
// it: the dry run fails too and names them, and --verbose tells what they hold.
TEST_F(DryRunAndVerbose, ARunThatFailsAtALaterBoardTellsTheFilesItLeaves) {
  TempDir damaged;
  ASSERT_EQ(make_base(damaged.path, R"(
board 1 "One"
board 2 "Two"
message 1 1
  from "Pat Sample"
  subject "First"
  line "The first."
end
message 2 2
  from "Pat Sample"
  subject "Second"
  line "The second."
end
truncate MSGTXT.BBS 300
)"),
            0);
  std::string damaged_base = damaged / "bbs";
  struct Case {
    const char* what;
    std::string base;
    std::vector<std::string> options;
    std::vector<std::string> old_files;  // there before the run; kept unless listed
    const char* left;                    // the file the run leaves, the same in each
    const char* error;                   // in the error line
  } cases[] = {
      {"a board file's name ambiguous by case",
       cv,
       {"-B", "1;3", "-MULTIPLE", "-OUT", "out/all.txt"},
       {"out/All003.txt", "out/aLL003.txt"},
       "out/all001.txt",
       "several names differ from it only in case"},
      {"the same for mailboxes",
       cv,
       {"-B", "1;3", "-MULTIPLE", "-OUT", "out/all.mbox", "--format=mbox"},
       {"out/All003.mbox", "out/aLL003.mbox"},
       "out/all001.mbox",
       "several names differ from it only in case"},
      {"a damaged record",
       damaged_base,
       {"-B", "*", "-MULTIPLE", "-OUT", "out/two.jsonl", "--format=jsonl"},
       {"out/two002.jsonl"},
       "out/two001.jsonl",
       "Unexpected End Of MSGTXT File"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& old : c.old_files) test::write_file(dir / old, "last night's\n");
    std::vector<test::EnvSetting> env = {{"CV", c.base.c_str()}, {"CVX_DRIVE_C", c.base.c_str()}};
    std::vector<std::string> args = {"EXPORT", "--dry-run"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string before = tree_listing(dir.path);
    RunResult dry = run_binary(cvx_binary, args, env, dir.path);
    EXPECT_EQ(dry.status, 1);
    EXPECT_NE(dry.err.find(c.error), std::string::npos) << dry.err;
    EXPECT_EQ(tree_listing(dir.path), before);
    ASSERT_EQ(dry.out.rfind(std::string(c.left) + ": ", 0), 0u) << dry.out;
    ASSERT_EQ(test::lines_of(dry.out).size(), 1u) << dry.out;

    args[1] = "--verbose";
    RunResult real = run_binary(cvx_binary, args, env, dir.path);
    EXPECT_EQ(real.status, 1);
    std::string text = read_file(dir / c.left);
    std::string line = dry.out.substr(0, dry.out.size() - 1);
    EXPECT_EQ(messages_in(c.left, text), std::stoul(line.substr(line.find(": ") + 2))) << text;
    std::string bytes = line.substr(line.rfind('(') + 1);
    bytes.erase(std::remove(bytes.begin(), bytes.end(), ','), bytes.end());
    EXPECT_EQ(text.size(), std::stoul(bytes));
    // One board's file: "8 messages from board 1 (3,493 bytes)" in the listing.
    std::string messages = line.substr(line.find(": ") + 2);
    messages.erase(messages.find(" from "));
    std::string wrote = "cvx: wrote " + messages + " from 1 board to " + c.left + line.substr(line.rfind(" ("));
    EXPECT_NE(real.err.find(wrote + " before the error\n"), std::string::npos) << real.err << "\nnot: " << wrote;
    for (const std::string& old : c.old_files) EXPECT_EQ(read_file(dir / old), "last night's\n") << old;
  }
}

// A dangling link as -OUT whose file cannot be made, names in a directory the user
// may not write to, and archives an update cannot write or lock: the dry run fails
// as the real run does, with its line.
TEST_F(DryRunAndVerbose, ADryRunRefusesWhatTheRealRunCannotMake) {
  ASSERT_EQ(::symlink("missing/ALL.TXT", (dir / "out/dangling.txt").c_str()), 0);
  ASSERT_EQ(::symlink("../locked/NEW.TXT", (dir / "out/locked.txt").c_str()), 0);
  ASSERT_EQ(::symlink("../locked/NEW.MBOX", (dir / "out/locked.mbox").c_str()), 0);
  test::make_dir(dir / "locked");
  test::write_file(dir / "locked/ALL.MBOX", "last night's\n");
  for (const char* archive : {"locked/ARCHIVE.MBOX", "out/READ-ONLY.MBOX"}) {
    ASSERT_EQ(run({"EXPORT", "-B", "2", "--format=mbox", "-OUT", archive}).status, 0) << archive;
  }
  ::chmod((dir / "out/READ-ONLY.MBOX").c_str(), 0444);
  struct Case {
    std::vector<std::string> options;
    const char* error;  // the end of the error line
    bool needs_a_user;  // the directory is closed to the user, which the superuser is not
    const char* action = "cannot create the output file";
  } cases[] = {
      {{"-OUT", "out/dangling.txt"}, "out/dangling.txt: No such file or directory\n", false},
      {{"-OUT", "out/dangling.txt", "--format=mbox"}, "No such file or directory\n", false},
      {{"-OUT", "out/locked.txt"}, "out/locked.txt: Permission denied\n", true},
      {{"-OUT", "out/locked.mbox", "--format=mbox"}, "its directory out/../locked: Permission denied\n", true},
      {{"-OUT", "locked/ALL.MBOX", "--format=jsonl"}, "its directory locked: Permission denied\n", true},
      // The dot-lock and the note go beside the archive.
      {{"-OUT", "locked/ARCHIVE.MBOX", "--format=mbox", "--update"},
       "locked/ARCHIVE.MBOX: Permission denied\n",
       true,
       "cannot lock"},
      {{"-OUT", "out/READ-ONLY.MBOX", "--format=mbox", "--update"},
       "out/READ-ONLY.MBOX: Permission denied\n",
       true,
       "cannot update"},
  };
  // As nobody when run by the superuser (CI runs as root), when nobody can run cvx.
  const bool root = ::geteuid() == 0;
  std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  bool nobody_runs = false;
  if (root) {
    for (const std::string& path : {dir.path, cv, dir / "out"}) ::chmod(path.c_str(), 0777);
    for (const char* name : {"CONFIG.CV", "MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
      ::chmod((cv + "/" + name).c_str(), 0644);
    for (const char* archive : {"locked/ALL.MBOX", "locked/ARCHIVE.MBOX"}) ::chmod((dir / archive).c_str(), 0666);
    nobody_runs =
        run_binary(as_nobody[0], {as_nobody[1], as_nobody[2], as_nobody[3], cvx_binary, "--version"}).status == 0;
  }
  ::chmod((dir / "locked").c_str(), 0555);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1]);
    if (c.needs_a_user && root && !nobody_runs) continue;
    std::string before = tree_listing(dir.path);
    for (bool dry_run : {true, false}) {
      std::vector<std::string> args = c.needs_a_user && root ? as_nobody : std::vector<std::string>{};
      args.insert(args.end(), {cvx_binary, "EXPORT", "-B", "1"});
      if (dry_run) args.push_back("--dry-run");
      args.insert(args.end(), c.options.begin(), c.options.end());
      std::string program = args.front();
      args.erase(args.begin());
      RunResult r = run_binary(
          program, args, {{"CV", cv.c_str()}, {"CVX_DRIVE_C", cv.c_str()}, {"CVX_TRANSCRIPT", nullptr}}, dir.path);
      EXPECT_EQ(r.status, 1) << dry_run << r.err;
      EXPECT_EQ(r.out, "") << dry_run;
      std::string line = r.err.substr(r.err.rfind("cvx: "));
      EXPECT_EQ(line.rfind(std::string("cvx: ") + c.action + " ", 0), 0u) << r.err;
      EXPECT_GE(line.size(), std::string(c.error).size());
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), std::string(c.error).size())), c.error) << r.err;
      EXPECT_EQ(tree_listing(dir.path), before) << dry_run;
    }
  }
  ::chmod((dir / "locked").c_str(), 0755);
}

}  // namespace
}  // namespace cvx
