// Command lines that run but select nothing, or something other than they seem to:
// one "cvx: warning:" line each on standard error, the export as it would be, the
// exit status unchanged; and those that cannot be used, naming the word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/latin1_locale.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::make_base;
using test::run_binary;
using test::RunResult;
using test::TempDir;

// Five board records; messages on boards 1 and 3.
const char five_boards[] = R"(
board 1 "General"
board 2 "Trade"
board 3 "Help"
board 4 "Files"
board 5 "Sysop"
message 1 1
  from "Pat Sample"
  subject "One"
  line "Hi."
end
message 2 3
  from "Lee Sample"
  subject "Two"
  line "Hello."
end
truncate MESSAGES.CV 640
)";

// Gives each test a fresh temporary directory with the five-board base in its bbs subdirectory.
// The tests run the program in that directory and compare its whole standard error, so an extra,
// missing or misplaced line fails as surely as a wrong one.
class Warnings : public ::testing::Test {
 protected:
  TempDir dir;
  // Initialised from dir, so it has to stay declared after it.
  std::string cv = dir / "bbs";
  void SetUp() override { ASSERT_EQ(make_base(dir.path, five_boards), 0); }
  // Points CV at the base and takes CVX_TRANSCRIPT out of the environment, so a setting in the
  // caller's shell cannot add boxes to the expected text. The settings in env come after these
  // two. They hold bare pointers, so the strings behind them must outlive the call.
  RunResult run(const std::vector<std::string>& args, const std::vector<test::EnvSetting>& env = {}) {
    std::vector<test::EnvSetting> all = {{"CV", cv.c_str()}, {"CVX_TRANSCRIPT", nullptr}};
    all.insert(all.end(), env.begin(), env.end());
    return run_binary(cvx_binary, args, all, dir.path);
  }
};

// Builds the expected standard error from the bare warning texts, in the order given. An empty
// list gives an empty string, which makes a case without warnings demand silence.
std::string warning_lines(const std::vector<std::string>& warnings) {
  std::string lines;
  for (const std::string& warning : warnings) lines += test::report("warning: " + warning);
  return lines;
}

// Board numbers keep their low 16 bits: 65537 - 65536 is board 1, while 65737 - 65536 is 201,
// above the limit of 200, and so selects nothing. A leading 0 means octal: 010 is board 8, and 08
// stops after the 0. A dash is no range, so 1-3 gives boards 1 and 3 only.
TEST_F(Warnings, EachMistakeOfACommandLineThatRunsIsNamed) {
  // The closing warning that no message was written depends on the base as well as on the
  // arguments. With 2-40, board 2 exists but has no messages and 40 is past the last record, so it
  // appears; with 1;010, board 1 still supplies a message, so it does not. The last case combines
  // several mistakes to show that --quiet silences them all, the misspelt -quiet among them.
  struct Case {
    std::vector<std::string> args;  // -OUT OUT.TXT is added after them
    // Listed in the order they are printed, without the program's prefix.
    std::vector<std::string> warnings;
  } cases[] = {
      {{"EXPORT", "-B", "1;3"}, {}},
      {{"EXPORT", "-B", "*", "-FIRST", "1", "-LAST", "2", "-B", "0x3"}, {}},
      {{"EXPORT", "-B", "03;+1"}, {}},  // octal that reads as it looks
      {{"EXPORT"}, {"no board is selected (no -B): nothing will be exported", "the export wrote no message"}},
      {{"EXPORT", "-B"}, {"no board is selected (no -B): nothing will be exported", "the export wrote no message"}},
      {{"EXPORT", "-B", "abc"}, {"-B selects no board: nothing will be exported", "the export wrote no message"}},
      {{"EXPORT", "-B", "999"},
       {"-B 999: there is no board 999 (boards are 1 to 200): ignored", "-B selects no board: nothing will be exported",
        "the export wrote no message"}},
      {{"EXPORT", "-B", "1;0;201"},
       {"-B 0: there is no board 0 (boards are 1 to 200): ignored",
        "-B 201: there is no board 201 (boards are 1 to 200): ignored"}},
      {{"EXPORT", "-B", "7"},
       {"-B 7: board 7 is past the base's last board record (board 5)", "the export wrote no message"}},
      {{"EXPORT", "-B", "65537"}, {"-B 65537: above 65535, read as its low 16 bits: selects board 1"}},
      {{"EXPORT", "-B", "65737"},
       {"-B 65737: above 65535, read as its low 16 bits: selects nothing",
        "-B selects no board: nothing will be exported", "the export wrote no message"}},
      {{"EXPORT", "-B", "08"},
       {"-B 08: a leading 0 reads octal and stops before the 8: selects nothing",
        "-B selects no board: nothing will be exported", "the export wrote no message"}},
      {{"EXPORT", "-B", "1;010"},
       {"-B 010: a leading 0 reads octal: selects board 8",
        "-B 010: board 8 is past the base's last board record (board 5)"}},
      {{"EXPORT", "-B", "1-3"}, {"-B 1-3 selects boards 1 and 3; list every board, e.g. -B 1;2;3"}},
      {{"EXPORT", "-B", "2-40"},
       {"-B 40: board 40 is past the base's last board record (board 5)",
        "-B 2-40 selects boards 2 and 40; list every board from 2 to 40, separated by ;",
        "the export wrote no message"}},
      {{"EXPORT", "-B", "1", "-FIRST", "abc"}, {"-FIRST 'abc' has no digits: taken as 0, no bound"}},
      {{"EXPORT", "-B", "1", "-LAST", "", "-FIRST", " -x"},
       {"-LAST '' has no digits: taken as 0, no bound", "-FIRST ' -x' has no digits: taken as 0, no bound"}},
      {{"EXPORT", "-B", "1", "-FIRST", "5", "-LAST", "2"},
       {"-FIRST 5 is above -LAST 2: nothing can match", "the export wrote no message"}},
      {{"EXPORT", "-B", "1", "-format=mbox"}, {"-format=mbox: long options take two dashes: --format=mbox"}},
      {{"EXPORT", "-no-notices", "-B", "1"}, {"-no-notices: long options take two dashes: --no-notices"}},
      {{"EXPORT", "-B", "1", "-FIRST", "\x1b[2J"}, {"-FIRST '\\x1b[2J' has no digits: taken as 0, no bound"}},
      {{"EXPORT", "--quiet", "-B", "999", "-FIRST", "5", "-LAST", "2", "-quiet"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-OUT", "OUT.TXT"});
    RunResult r = run(args);
    // The joined arguments label a failure, as the cases have no names of their own.
    std::string where;
    for (const std::string& arg : args) where += arg + " ";
    EXPECT_EQ(r.status, 0) << where;
    EXPECT_EQ(r.err, warning_lines(c.warnings)) << where;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_TRUE(test::file_exists(dir / "OUT.TXT")) << where;
  }
}

// The exit status and the box stay; the line after them names the word.
TEST_F(Warnings, UsageErrorsNameTheWordEvenWhenQuiet) {
  // The help boxes are taken from the program itself, so the cases below pin down only what is
  // added around them. A bare EXPORT shows the export help with status 2, and no arguments at all
  // shows the general help with status 0. Both are asserted, because the expected texts are built
  // from them.
  RunResult export_help = run({"EXPORT"});
  ASSERT_EQ(export_help.status, 2);
  RunResult general = run({});
  ASSERT_EQ(general.status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"EXPORT", "-B", "1", "fo.txt", "-OUT", "X.TXT"},
       export_help.err + test::usage_report("'fo.txt' is not the value of any option")},
      {{"--quiet", "EXPORT", "-T", "x\x07", "-OUT", "X.TXT"},
       export_help.err + test::usage_report("'x\\x07' is not the value of any option")},
      {{"LSIT"}, general.err + "cvx: 'LSIT' is not a command; the command is EXPORT\n"},
      {{"-quiet", "-OUT", "X.TXT"},
       "cvx: warning: -quiet: long options take two dashes: --quiet\n" + general.err +
           "cvx: '-quiet' is not a command; the command is EXPORT\n"},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(r.out, "") << c.args[1];
  }
  // A refused command line must leave no output file behind; three of the cases name this one.
  EXPECT_FALSE(test::file_exists(dir / "X.TXT"));
}

// Without CV the line says where CONFIG.CV was looked for and what to set; the box
// and the status stay as they are.
TEST_F(Warnings, AMissingConfigurationWithoutCvHintsAtIt) {
  // Three different words, only one of them the command, must all give the same error, because the
  // configuration is opened before the word is judged. These runs bypass run(), which would set
  // CV. The base lies in bbs, so the current directory itself has no CONFIG.CV.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"export"}, {"help"}, {"-v"}}) {
    RunResult r = run_binary(cvx_binary, args, {{"CV", nullptr}}, dir.path);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, test::file_error_box("CONFIG.CV") +
                         "cvx: cannot open CONFIG.CV: No such file or directory (set CV to the directory that holds "
                         "CONFIG.CV)\n")
        << args[0];
  }
  // With CV set the line names its directory and needs no hint.
  RunResult r = run_binary(cvx_binary, {"export"}, {{"CV", dir.path.c_str()}}, dir.path);
  // The directory exists but holds no CONFIG.CV of its own, so this run fails too.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("set CV"), std::string::npos) << r.err;
}

// A warning's text is in the locale's charset: an argument's glyphs as it can hold them.
TEST_F(Warnings, AWarningIsWrittenInTheLocalesCharset) {
  CVX_NEED_LATIN1_LOCALE();
  const std::string& locpath = test::latin1_locale_path();
  // The argument holds each é as the UTF-8 bytes C3 A9, and the expected line has the single
  // Latin-1 byte E9. The text is therefore converted on its way out, not copied.
  RunResult r = run({"EXPORT", "-B", "1", "-FIRST", "\xc3\xa9t\xc3\xa9", "-OUT", "OUT.TXT"},
                    {{"LOCPATH", locpath.c_str()}, {"LC_ALL", test::latin1_locale}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "cvx: warning: -FIRST '\xe9t\xe9' has no digits: taken as 0, no bound\n");
}

}  // namespace
}  // namespace cvx
