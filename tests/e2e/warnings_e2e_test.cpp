// Command lines that run but select nothing, or something other than they seem to:
// one "cvx: warning:" line each on standard error, the export as it would be, the
// exit status unchanged; and those that cannot be used, naming the word.
#include <gtest/gtest.h>

#include <algorithm>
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

// Each test gets its own temporary directory holding a fresh five-board base, and cvx runs with
// that directory as its working directory, so relative names such as OUT.TXT land beside the base
// and not inside it.
class Warnings : public ::testing::Test {
 protected:
  TempDir dir;
  // Initialised from dir, so it must stay declared after it: members are built in the order of
  // their declaration.
  std::string cv = dir / "bbs";
  // Without a base every later expectation would fail for the wrong reason; a fatal failure in
  // SetUp keeps the test body from running.
  void SetUp() override { ASSERT_EQ(make_base(dir.path, five_boards), 0); }
  // Starts from the fixture's CV with CVX_TRANSCRIPT given as null, so a value in the caller's own
  // environment cannot add boxes to the exact standard error the tests compare. The settings a
  // test passes are put after these two.
  RunResult run(const std::vector<std::string>& args, const std::vector<test::EnvSetting>& env = {}) {
    std::vector<test::EnvSetting> all = {{"CV", cv.c_str()}, {"CVX_TRANSCRIPT", nullptr}};
    all.insert(all.end(), env.begin(), env.end());
    return run_binary(cvx_binary, args, all, dir.path);
  }
};

// Joins the warnings in the order given, one report line each. An empty list gives an empty
// string, so a case without warnings demands that standard error be wholly empty.
std::string warning_lines(const std::vector<std::string>& warnings) {
  std::string lines;
  for (const std::string& warning : warnings) lines += test::report("warning: " + warning);
  return lines;
}

// Runs the command lines one after another on the same base. "nothing will be exported" is
// expected only where no usable board is left: -B 999 has it, while -B 1;0;201 still selects board
// 1 and goes without. "the export wrote no message" is different: a board was selected, such as 7,
// but no message came out, and that line stands last.
TEST_F(Warnings, EachMistakeOfACommandLineThatRunsIsNamed) {
  // Numbers too large keep their low 16 bits. For -B the result is unsigned: 65537 - 65536 = 1
  // selects board 1, but 65737 gives 201, above the last board, 200. For -FIRST and -LAST it is
  // signed: 40000 - 65536 = -25536, 65556 gives 20 and 61072 gives -4464. A negative -FIRST shuts
  // nothing out, while a negative -LAST shuts out every message. The leading space in ' -5' keeps
  // the word from being read as an option.
  struct Case {
    std::vector<std::string> args;  // -OUT OUT.TXT is added after them where they have none
    // In the order they must appear on standard error. For 2-40 that is the absent record of board
    // 40, then the hint about the range, then the outcome of the export.
    std::vector<std::string> warnings;
  } cases[] = {
      {{"EXPORT", "-B", "1;3"}, {}},
      {{"EXPORT", "-B", "1;5"}, {}},  // the last board record is board 5's
      {{"EXPORT", "-B", "*", "-FIRST", "1", "-LAST", "2", "-B", "0x3"}, {}},
      {{"EXPORT", "-B", "03;+1"}, {}},  // octal that reads as it looks
      {{"EXPORT", "-B", "1", "-FIRST", " 1", "-LAST", "32767 ", "-K", "-TH"}, {}},
      {{"EXPORT"}, {"no board is selected (no -B): nothing will be exported"}},
      {{"EXPORT", "-OUT", "OUT.TXT", "-B"}, {"-B has no value; nothing will be exported"}},
      {{"EXPORT", "-B"}, {"-B has no value ('-OUT' is read as an option); nothing will be exported"}},
      {{"EXPORT", "-B", "-1"}, {"-B has no value ('-1' is read as an option); nothing will be exported"}},
      {{"EXPORT", "-B", "-1", "-B", "1"}, {"-B has no value ('-1' is read as an option)"}},
      {{"EXPORT", "-B", "-X", "1"}, {"-X: not an option of EXPORT: ignored"}},
      {{"EXPORT", "-B", "abc"}, {"-B selects no board: nothing will be exported"}},
      {{"EXPORT", "-B", "999"},
       {"-B 999: there is no board 999 (boards are 1 to 200): ignored; nothing will be exported"}},
      {{"EXPORT", "-B", "1;0;201"},
       {"-B 0: there is no board 0 (boards are 1 to 200): ignored",
        "-B 201: there is no board 201 (boards are 1 to 200): ignored"}},
      {{"EXPORT", "-B", "7"},
       {"-B 7: MESSAGES.CV has no record of board 7 (its last is board 5), so its name is empty",
        "the export wrote no message"}},
      {{"EXPORT", "-B", "65537"}, {"-B 65537: above 65535, read as its low 16 bits: selects board 1"}},
      {{"EXPORT", "-B", "65737"},
       {"-B 65737: above 65535, read as its low 16 bits: selects nothing; nothing will be exported"}},
      {{"EXPORT", "-B", "08"},
       {"-B 08: a leading 0 reads octal and stops before the 8: selects nothing; nothing will be exported"}},
      {{"EXPORT", "-B", "1;010"},
       {"-B 010: a leading 0 reads octal: selects board 8",
        "-B 010: MESSAGES.CV has no record of board 8 (its last is board 5), so its name is empty"}},
      {{"EXPORT", "-B", "1-3"}, {"-B 1-3 selects boards 1 and 3; list every board, e.g. -B 1;2;3"}},
      {{"EXPORT", "-B", "2-40"},
       {"-B 40: MESSAGES.CV has no record of board 40 (its last is board 5), so its name is empty",
        "-B 2-40 selects boards 2 and 40; list every board from 2 to 40, separated by ;",
        "the export wrote no message"}},
      {{"EXPORT", "-B", "1", "-FIRST", "abc"}, {"-FIRST 'abc' has no digits: taken as 0, no bound"}},
      {{"EXPORT", "-B", "1", "-LAST", "", "-FIRST", " -x"},
       {"-LAST '' has no digits: taken as 0, no bound", "-FIRST ' -x' has no digits: taken as 0, no bound"}},
      {{"EXPORT", "-B", "1", "-FIRST", "40000"},
       {"-FIRST '40000': outside -32768 to 32767, its low 16 bits are kept: read as -25536, below every "
        "message number: no bound"}},
      {{"EXPORT", "-B", "1", "-FIRST", "99999999999"},
       {"-FIRST '99999999999': outside -32768 to 32767, its low 16 bits are kept: read as -6145, below "
        "every message number: no bound"}},
      {{"EXPORT", "-B", "1", "-LAST", "65556"},
       {"-LAST '65556': outside -32768 to 32767, its low 16 bits are kept: read as 20"}},
      {{"EXPORT", "-B", "1", "-LAST", "65536"},
       {"-LAST '65536': outside -32768 to 32767, its low 16 bits are kept: read as 0, no bound"}},
      {{"EXPORT", "-B", "1", "-FIRST", "0x10"},
       {"-FIRST '0x10': hexadecimal is not read, the number ends before 'x10': read as 0, no bound"}},
      {{"EXPORT", "-B", "1", "-LAST", "12abc"}, {"-LAST '12abc': the number ends before 'abc': read as 12"}},
      {{"EXPORT", "-B", "1", "-LAST", "70000 5"},
       {"-LAST '70000 5': the number ends before ' 5'; outside -32768 to 32767, its low 16 bits are kept: read as "
        "4464"}},
      {{"EXPORT", "-B", "1", "-LAST", "-5"}, {"-LAST has no value ('-5' is read as an option)"}},
      {{"EXPORT", "-B", "1", "-LAST", " -5"}, {"-LAST ' -5': below every message number: nothing can match"}},
      {{"EXPORT", "-B", "1", "-LAST", "61072"},
       {"-LAST '61072': outside -32768 to 32767, its low 16 bits are kept: read as -4464, below every message "
        "number: nothing can match"}},
      {{"EXPORT", "-B", "1", "-FIRST", " -5"}, {}},
      {{"EXPORT", "-B", "1", "-FIRST", "-LAST", "3"}, {"-FIRST has no value ('-LAST' is read as an option)"}},
      {{"EXPORT", "-B", "1", "-X", "-"},
       {"-X: not an option of EXPORT: ignored", "-: not an option of EXPORT: ignored"}},
      {{"EXPORT", "-B", "1", "-FIRST", "5", "-LAST", "2"}, {"-FIRST 5 is above -LAST 2: nothing can match"}},
      {{"EXPORT", "-B", "1", "-format=mbox"}, {"-format=mbox: long options take two dashes: --format=mbox"}},
      {{"EXPORT", "-no-notices", "-B", "1"}, {"-no-notices: long options take two dashes: --no-notices"}},
      {{"EXPORT", "-B", "1", "-FIRST", "\x1b[2J"}, {"-FIRST '\\x1b[2J' has no digits: taken as 0, no bound"}},
      {{"EXPORT", "--quiet", "-B", "999", "-FIRST", "5", "-LAST", "2x", "-quiet", "-X"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Appending comes last on purpose for a trailing -B: it then meets -OUT and reports that word
    // as an option. The case that needs -B as the very last word brings its own -OUT, which this
    // search finds and leaves alone.
    if (std::find(args.begin(), args.end(), "-OUT") == args.end()) args.insert(args.end(), {"-OUT", "OUT.TXT"});
    RunResult r = run(args);
    // The whole command line labels a failure, since many cases differ only in one value.
    std::string where;
    for (const std::string& arg : args) where += arg + " ";
    // A warning leaves the status at 0, even when nothing was selected.
    EXPECT_EQ(r.status, 0) << where;
    // The full text is compared, so a missing, extra or reordered warning fails the case.
    EXPECT_EQ(r.err, warning_lines(c.warnings)) << where;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_TRUE(test::file_exists(dir / "OUT.TXT")) << where;
  }
}

// The exit status and the box stay; the line after them names the word.
TEST_F(Warnings, UsageErrorsNameTheWordEvenWhenQuiet) {
  // EXPORT alone ends with status 2 and prints its help without a line naming a word. That output
  // is the prefix for the cases below, which therefore check what is added to the help and not the
  // help's own wording.
  RunResult export_help = run({"EXPORT"});
  ASSERT_EQ(export_help.status, 2);
  // The general help is captured the same way; asked for with no arguments at all it is no error,
  // hence status 0 here against 2 in the cases.
  RunResult general = run({});
  ASSERT_EQ(general.status, 0);
  // --quiet silences warnings but not these errors, so its cases expect the full help and line.
  // -quiet with one dash does not count as --quiet: its warning is printed, ahead of the help, and
  // the word is then refused as a command. The control byte 0x07 comes back as the four characters
  // \x07.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"EXPORT", "-B", "1", "fo.txt", "-OUT", "X.TXT"},
       export_help.err + test::usage_report("'fo.txt' is not the value of any option")},
      {{"--quiet", "EXPORT", "-T", "x\x07", "-OUT", "X.TXT"},
       export_help.err + test::usage_report("'x\\x07' is not the value of any option")},
      {{"LSIT"}, general.err + "cvx: 'LSIT' is not a command; the command is EXPORT\n"},
      // Options given but nothing for EXPORT: the help, and what it lacks.
      {{"EXPORT", "--dry-run"}, export_help.err + test::usage_report("EXPORT needs -OUT")},
      {{"--quiet", "EXPORT", "--format=mbox", "--verbose"}, export_help.err + test::usage_report("EXPORT needs -OUT")},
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
  // Checked once after the loop: a file written by any of the cases would still be there.
  EXPECT_FALSE(test::file_exists(dir / "X.TXT"));
}

// Without CV the line says where CONFIG.CV was looked for and what to set; the box
// and the status stay as they are.
TEST_F(Warnings, AMissingConfigurationWithoutCvHintsAtIt) {
  // The configuration is opened before the command word is judged, so help and -v fail with status
  // 1 just as export does. The first element spells out its type because the list's element type
  // is deduced from it; bare braces have none to offer.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"export"}, {"help"}, {"-v"}}) {
    // Calls run_binary directly, as run() would put the fixture's CV in the list. The base lies in
    // bbs, so the working directory itself has no CONFIG.CV.
    RunResult r = run_binary(cvx_binary, args, {{"CV", nullptr}}, dir.path);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, test::file_error_box("CONFIG.CV") +
                         "cvx: cannot open CONFIG.CV: No such file or directory (set CV to the directory that holds "
                         "CONFIG.CV)\n")
        << args[0];
  }
  // Set but empty, it names no directory either.
  RunResult empty = run_binary(cvx_binary, {"export"}, {{"CV", ""}}, dir.path);
  EXPECT_EQ(empty.status, 1);
  // The box and the bare file name match those of an unset CV; only the hint in parentheses
  // differs.
  EXPECT_EQ(empty.err, test::file_error_box("CONFIG.CV") +
                           "cvx: cannot open CONFIG.CV: No such file or directory (CV is empty: set it to the "
                           "directory that holds CONFIG.CV)\n");
  // With CV set the line names its directory and needs no hint.
  RunResult r = run_binary(cvx_binary, {"export"}, {{"CV", dir.path.c_str()}}, dir.path);
  EXPECT_EQ(r.status, 1);
  // Searches for the words of the unset-CV hint only, leaving the rest of the line, which depends
  // on the temporary path, unpinned.
  EXPECT_EQ(r.err.find("set CV"), std::string::npos) << r.err;
  // A CONFIG.CV that is there but cannot be read is no matter of where to look.
  test::make_dir(dir / "CONFIG.CV");
  // The directory named CONFIG.CV has to be made after the runs above, which need that name to be
  // absent. The open now fails for another reason than a missing file.
  RunResult unreadable = run_binary(cvx_binary, {"export"}, {{"CV", nullptr}}, dir.path);
  EXPECT_EQ(unreadable.status, 1);
  // Compared in full, so a hint in parentheses after the reason would fail here.
  EXPECT_EQ(unreadable.err, test::file_error_box("CONFIG.CV") + "cvx: cannot open CONFIG.CV: Is a directory\n");
}

// A warning's text is in the locale's charset: an argument's glyphs as it can hold them.
TEST_F(Warnings, AWarningIsWrittenInTheLocalesCharset) {
  CVX_NEED_LATIN1_LOCALE();
  // The reference keeps the string alive to the end of the test, so the pointer taken from it
  // below stays valid during the run.
  const std::string& locpath = test::latin1_locale_path();
  // The argument is in UTF-8, where each é is the two bytes c3 a9; the expected warning holds each
  // as the single Latin-1 byte e9. -OUT is spelled out because run() adds none.
  RunResult r = run({"EXPORT", "-B", "1", "-FIRST", "\xc3\xa9t\xc3\xa9", "-OUT", "OUT.TXT"},
                    {{"LOCPATH", locpath.c_str()}, {"LC_ALL", test::latin1_locale}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "cvx: warning: -FIRST '\xe9t\xe9' has no digits: taken as 0, no bound\n");
}

}  // namespace
}  // namespace cvx
