// An output name that leads to CONFIG.CV or a BBS file, by any spelling, case or link,
// is refused with the create error before anything is emptied.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/file_snapshot.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::make_base;
using test::read_file;
using test::RunResult;
using test::TempDir;

// The create error, and one line on standard error that says why.
bool refused(const std::string& err) {
  const std::string box = test::error_box("Unable To Create Output File");
  const std::string why = ": it is a file of the message base\n";
  return err.rfind(box + "cvx: cannot create ", 0) == 0 && err.size() > box.size() + why.size() &&
         err.compare(err.size() - why.size(), why.size(), why) == 0 && err.find('\n', box.size()) == err.size() - 1;
}

const char base_description[] = R"(
board 1 "General Chat"
board 2 "Sysop Corner"
message 1 1
  from "Pat Sample"
  subject "Hello"
  line "Hi there."
end
message 2 2
  from "Lee Example"
  subject "News"
  line "News."
end
)";

const char* const base_files[] = {"CONFIG.CV", "MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};

class OutputProtection : public ::testing::Test {
 protected:
  TempDir dir;
  std::string base;
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    base = dir / "bbs";
  }
  void make(const std::string& extra = "") { ASSERT_EQ(make_base(dir.path, base_description + extra), 0); }
  // cvx EXPORT -B * with the options, run in the base's directory; the base is checked
  // to be exactly as it was.
  RunResult run(const std::vector<std::string>& options, const std::vector<test::EnvSetting>& env = {}) {
    std::vector<test::FileSnapshot> before = test::snapshot_files(base);
    std::vector<std::string> args = {"EXPORT", "-B", "*"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<test::EnvSetting> settings = {{"CV", base.c_str()}};
    settings.insert(settings.end(), env.begin(), env.end());
    RunResult r = test::run_binary(cvx_binary, args, settings, base);
    EXPECT_EQ(test::snapshot_difference(before, test::snapshot_files(base)), "");
    return r;
  }
};

TEST_F(OutputProtection, EachBaseFileByItsNameInBothModes) {
  make();
  for (const char* name : base_files) {
    RunResult r = run({"-OUT", name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_TRUE(refused(r.err)) << name << ": " << r.err;
  }
  // A per-board name cannot spell a base file, but a file the board name leads to can be one.
  ASSERT_EQ(::symlink("MSGHDR.BBS", (base + "/OUT001.TXT").c_str()), 0);
  RunResult r = run({"-MULTIPLE", "-OUT", "OUT.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(refused(r.err)) << r.err;
}

// Not even opened for writing: a watcher (or a lease the BBS holds) would see that.
TEST_F(OutputProtection, ARefusedBaseFileIsNeverOpenedForWriting) {
  make();
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) GTEST_SKIP() << "no file watching on this system";
  ASSERT_GE(::inotify_add_watch(watch, base.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB), 0);
  for (const char* name : {"MSGHDR.BBS", "config.cv"}) {
    RunResult r = run({"-OUT", name});
    EXPECT_EQ(r.status, 1) << name;
    alignas(inotify_event) char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << name << ": a file of the base was opened for writing";
  }
  ::close(watch);
}

// The name looked at is an ordinary file, but by the time it is opened another
// process has made it a link to a BBS file: the file opened is refused before
// anything is emptied.
TEST_F(OutputProtection, ANameSwitchedToABaseFileAsItIsOpenedIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's run time must come first among the preloaded libraries";
#endif
  make();
  test::write_file(base + "/SWAP.TXT", "an old export\n");
  auto header_file = [&] {
    for (const test::FileSnapshot& file : test::snapshot_files(base)) {
      if (file.name == "MSGHDR.BBS") return file;
    }
    return test::FileSnapshot{};
  };
  test::FileSnapshot before = header_file();
  std::vector<std::string> args = {"EXPORT", "-B", "*", "-OUT", "SWAP.TXT"};
  RunResult r = test::run_binary(cvx_binary, args,
                                 {{"CV", base.c_str()},
                                  {"LD_PRELOAD", CVX_SWAP_ON_OPEN},
                                  {"CVX_SWAP_NAME", "SWAP.TXT"},
                                  {"CVX_SWAP_TARGET", "MSGHDR.BBS"}},
                                 base);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Unable To Create Output File"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(base + "/SWAP.TXT"), before.bytes) << "the switch was made";
  test::FileSnapshot after = header_file();
  EXPECT_EQ(after.bytes, before.bytes);
  EXPECT_EQ(after.modified_ns, before.modified_ns) << "never written";
}

TEST_F(OutputProtection, OtherSpellingsCaseAndLinks) {
  make("lower_case_names\n");
  ASSERT_EQ(::symlink("msgtxt.bbs", (base + "/LINK.TXT").c_str()), 0);
  ASSERT_EQ(::link((base + "/msgidx.bbs").c_str(), (base + "/HARD.TXT").c_str()), 0);
  test::make_dir(base + "/SUB");
  struct Case {
    std::string out;
  } cases[] = {
      {"MSGHDR.BBS"},  // the file on disk is msghdr.bbs
      {"config.cv"},   // the file on disk is found by its upper-case spelling
      {"SUB\\..\\MSGINFO.BBS"},
      {"./MESSAGES.CV"},
      {"B:\\MSGTXT.BBS"},  // through a mapped drive
      {base + "/MSGIDX.BBS"},
      {"LINK.TXT"},
      {"HARD.TXT"},
  };
  for (const Case& c : cases) {
    RunResult r = run({"-OUT", c.out}, {{"CVX_DRIVE_B", base.c_str()}});
    EXPECT_EQ(r.status, 1) << c.out;
    EXPECT_TRUE(refused(r.err)) << c.out << ": " << r.err;
  }
}

TEST_F(OutputProtection, BoardFilesBeforeTheRefusedOneAreComplete) {
  make();
  ASSERT_EQ(::symlink("MSGINFO.BBS", (base + "/OUT002.TXT").c_str()), 0);
  RunResult r = run({"-MULTIPLE", "-OUT", "OUT.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(refused(r.err)) << r.err;
  std::string first = read_file(base + "/OUT001.TXT");
  EXPECT_NE(first.find("Hi there.\r\n\r\n"), std::string::npos);
  EXPECT_EQ(first.find("News."), std::string::npos);
}

}  // namespace
}  // namespace cvx
