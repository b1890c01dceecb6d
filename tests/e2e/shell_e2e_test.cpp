// The built cvx run from start to exit on the headless host, as a script runs it.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/transcript.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::make_base;
using test::run_binary;
using test::RunResult;
using test::TempDir;
using test::write_file;
using test::box_text;
using test::general_help;
using test::notices;


const char small_base[] =
    "board 1 \"General Chat\"\n"
    "message 1 1\n  from \"Pat Sample\"\n  to \"All\"\n  subject \"Hello\"\n  date \"03-14-94\"\n  time \"09:12\"\n"
    "  line \"Hi.\"\nend\n";

class ShellEndToEnd : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { ASSERT_FALSE(dir.path.empty()); }

  RunResult run(const std::vector<std::string>& args, const char* cv) {
    return run_binary(cvx_binary, args, {{"CV", cv}}, dir.path);
  }
};

TEST_F(ShellEndToEnd, NoArgumentsShowsTheGeneralHelpWithoutAnInstallation) {
  RunResult r = run({}, "/no/such/installation");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, notices() + general_help());
  EXPECT_EQ(r.out, "");
}

TEST_F(ShellEndToEnd, AMissingInstallationIsAFileErrorWhateverTheCommandWord) {
  for (const char* word : {"EXPORT", "ex", "HELP", "E"}) {
    RunResult r = run({word, "-B", "1", "-OUT", "X.TXT"}, "/no/such/installation");
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_EQ(r.err, notices() + "FILE ERROR\n\nUnable To Open File\n\n/no/such/installation\\CONFIG.CV\n") << word;
  }
  // Without CV the current directory is tried.
  RunResult r = run({"EXPORT"}, nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, notices() + "FILE ERROR\n\nUnable To Open File\n\nCONFIG.CV\n");
  EXPECT_EQ(test::list_dir(dir.path), "");
}

TEST_F(ShellEndToEnd, AConfigurationTooShortIsAReadError) {
  ASSERT_EQ(make_base(dir.path, std::string(small_base) + "config_size 3185\n"), 0);
  std::string cv = dir / "bbs";
  RunResult r = run({"EXPORT", "-B", "1", "-OUT", "X.TXT"}, cv.c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, notices() + "ERROR\n\nUnable To Read Configuration\n");
}

TEST_F(ShellEndToEnd, OtherCommandWordsShowTheGeneralHelpOnceTheBaseIsOpen) {
  ASSERT_EQ(make_base(dir.path, small_base), 0);
  std::string cv = dir / "bbs";
  for (const char* word : {"HELP", "E", "XE", "-B"}) {
    RunResult r = run({word, "-OUT", "X.TXT"}, cv.c_str());
    EXPECT_EQ(r.status, 2) << word;
    EXPECT_EQ(r.err, notices() + general_help()) << word;
  }
  EXPECT_EQ(test::list_dir(dir.path), "base.txt bbs");
}

TEST_F(ShellEndToEnd, AMissingBaseFileIsNamedAsTheProgramFormedIt) {
  ASSERT_EQ(make_base(dir.path, std::string(small_base) + "omit MSGTXT.BBS\n", "bbs", {"--dos-root", "C:\\"}), 0);
  std::string cv = dir / "bbs";
  RunResult r = run_binary(cvx_binary, {"EXPORT", "-B", "1", "-OUT", "X.TXT"}, {{"CV", cv.c_str()}, {"CVX_DRIVE_C", cv.c_str()}},
                           dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, notices() + "FILE ERROR\n\nUnable To Open File\n\nC:\\MSGTXT.BBS\n");

  // The same installation with its drive not mapped.
  r = run_binary(cvx_binary, {"EXPORT"}, {{"CV", cv.c_str()}, {"CVX_DRIVE_C", nullptr}}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, notices() + "FILE ERROR\n\nUnable To Open File\n\nC:\\MESSAGES.CV\n");
}

}  // namespace
}  // namespace cvx
