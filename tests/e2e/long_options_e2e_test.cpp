// The long options on the built program: taken out wherever they stand, refused with
// two lines and status 2 before anything is opened, and the DOS options untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::file_exists;
using test::list_dir;
using test::make_base;
using test::read_file;
using test::run_binary;
using test::RunResult;
using test::TempDir;

// Each test gets its own temporary directory with a base in bbs, made before the test body starts.
// Every run works in that directory, so the relative names given to -OUT land beside the base,
// where the tests look for them. The tests hold the exit status and the whole of standard error
// against what they expect, so one line too many or too few fails them.
class LongOptionsEndToEnd : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv = dir / "bbs";
  // A fatal failure here keeps the test body from running, so no test goes on without its base. It
  // leaves base.txt and bbs in the directory, the two names the refusal test expects to find at
  // its end.
  void SetUp() override { ASSERT_EQ(make_base(dir.path, test::one_message_base), 0); }

  // The transcript is set to "all" for every run, and the successful exports below expect their
  // notices and closing box on standard error. CVX_TEXT is named each time as well, so that the
  // case decides it.
  RunResult run(const std::vector<std::string>& args, const char* cvx_text = nullptr) {
    return run_binary(cvx_binary, args, {{"CV", cv.c_str()}, {"CVX_TEXT", cvx_text}, {"CVX_TRANSCRIPT", "all"}},
                      dir.path);
  }
};

// A working base and a complete export command around each: had anything been opened,
// the transcript would show the notices and OUT.TXT would be there.
TEST_F(LongOptionsEndToEnd, AnUnknownOptionOrABadValueEndsTheRunBeforeAnythingIsOpened) {
  // The complaint is the part that differs; usage_report builds the full text around it. The too
  // long domain has labels of 63, 63, 63 and 62 characters and three dots, 254 in all: each label
  // is within its limit, so the total alone is at fault. The escape byte typed after --form must
  // come back as the four characters \x1b. TEXT in capitals is refused as a format, although the
  // charset names are taken in any case.
  struct Case {
    std::vector<std::string> args;
    std::string complaint;
  } cases[] = {
      {{"--lsit"}, "unrecognized option '--lsit'"},
      {{"EXPORT", "-B", "1", "--fromat=mbox", "-OUT", "OUT.TXT"}, "unrecognized option '--fromat=mbox'"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--"}, "unrecognized option '--'"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--Format=text"}, "unrecognized option '--Format=text'"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--form\x1b[2J"}, "unrecognized option '--form\\x1b[2J'"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--format=xml"}, "--format must be text, mbox, jsonl or maildir"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--format", "TEXT"}, "--format must be text, mbox, jsonl or maildir"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--format="}, "--format must be text, mbox, jsonl or maildir"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--format"}, "option '--format' requires an argument"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--charset=latin1"}, "--charset must be cp437 or utf8"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--charset="}, "--charset must be cp437 or utf8"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT",
        "--domain=" + std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
            std::string(62, 'd')},
       "--domain has 254 characters; a domain name has at most 253"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--charset=cp437", "--format=jsonl"},
       "--charset=cp437 cannot be used with --format=jsonl, which is always UTF-8"},
      {{"--no-notices=yes", "EXPORT", "-B", "1", "-OUT", "OUT.TXT"}, "option '--no-notices' doesn't allow an argument"},
      {{"--format=text", "-B", "1", "-OUT", "OUT.TXT"},
       "--format is an option of EXPORT: cvx EXPORT ... --format=FORMAT"},
      {{"--charset", "utf8"}, "--charset is an option of EXPORT: cvx EXPORT ... --charset=CHARSET"},
      {{"--list", "EXPORT", "-B", "1", "-OUT", "OUT.TXT"},
       "--list takes no command word and no option of EXPORT: 'EXPORT'"},
      {{"--list", "-B", "1"}, "--list takes no command word and no option of EXPORT: '-B'"},
      {{"--format=mbox", "--list"}, "--list writes text or jsonl, not mbox"},
      {{"--list", "--domain=bbs.example"}, "--domain is an option of EXPORT: cvx EXPORT ... --domain=NAME"},
      {{"--list=all"}, "option '--list' doesn't allow an argument"},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--version"},
       "--version is taken only as the first argument: cvx --version"},
  };
  // The cases share one directory and nothing is removed between them, so an OUT.TXT left by one
  // run would also fail the cases after it.
  for (const Case& c : cases) {
    RunResult r = run(c.args);
    std::string where = c.args.back();
    EXPECT_EQ(r.status, 2) << where;
    EXPECT_EQ(r.err, test::usage_report(c.complaint)) << where;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_FALSE(file_exists(dir / "OUT.TXT")) << where;
  }
  // The longest label allowed. With the "a" put after it below, the first label has 64 characters,
  // one too many, while the whole name stays far under 253.
  const std::string label63(63, 'a');
  // One rule broken at a time: no label at all, a hyphen at either end of a label, an empty label
  // in the middle, at the front or at the back, then an underscore, a letter outside ASCII, a
  // space and a label of 64. An empty value gets this complaint too, not the one about a missing
  // argument.
  for (const std::string& domain :
       {std::string(), std::string("-bbs.example"), std::string("bbs-.example"), std::string("bbs..example"),
        std::string(".bbs"), std::string("bbs."), std::string("bbs_1.example"), std::string("b\xc3\xa9.example"),
        std::string("a b"), label63 + "a.example"}) {
    RunResult r = run({"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--domain=" + domain});
    EXPECT_EQ(r.status, 2) << domain;
    EXPECT_EQ(r.err, test::usage_report("--domain must be labels of 1 to 63 letters, digits and inner hyphens, "
                                        "joined by single dots"))
        << domain;
    EXPECT_FALSE(file_exists(dir / "OUT.TXT")) << domain;
  }
  // The directory holds what SetUp made and nothing else, which also rules out a file under some
  // other name.
  EXPECT_EQ(list_dir(dir.path), "base.txt bbs");
}

// Wherever they stand, in either form, the last one winning; --charset over CVX_TEXT.
TEST_F(LongOptionsEndToEnd, TakenOutWhereverTheyStandTheLastOneWinning) {
  // Two exports without long options serve as the references, one for each charset.
  ASSERT_EQ(run({"EXPORT", "-B", "1", "-OUT", "CP437.TXT"}).status, 0);
  ASSERT_EQ(run({"EXPORT", "-B", "1", "-OUT", "UTF8.TXT"}, "utf8").status, 0);
  const std::string cp437 = read_file(dir / "CP437.TXT");
  const std::string utf8 = read_file(dir / "UTF8.TXT");
  // Were the two the same, the cases below could not tell which charset had won, so the message in
  // the base must hold text that the charsets write differently.
  ASSERT_NE(cp437, utf8);
  // What was written points at one of the two references above, which outlive the loop. The domain
  // of 63, 63, 63 and 61 characters with three dots has 253, the most allowed. A domain leaves the
  // text export as it is, so those cases expect the plain cp437 file. With --charset=utf8 between
  // -B and its 1, -B must still get the 1.
  struct Case {
    std::vector<std::string> args;
    const char* cvx_text;
    const std::string* written;
    std::string warnings = "";
  } cases[] = {
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--charset=utf8"}, nullptr, &utf8},
      {{"--charset", "utf8", "EXPORT", "-B", "1", "-OUT", "OUT.TXT"}, nullptr, &utf8},
      {{"EXPORT", "-B", "--charset=utf8", "1", "-OUT", "OUT.TXT"}, nullptr, &utf8},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--charset=cp437"}, "utf8", &cp437},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--charset=cp437", "--charset=utf8"}, "cp437", &utf8},
      {{"EXPORT", "--format", "text", "-B", "1", "-OUT", "OUT.TXT", "--domain", "bbs.example"}, nullptr, &cp437},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--domain=x-1.y2." + std::string(63, 'z')}, nullptr, &cp437},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT",
        "--domain=" + std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
            std::string(61, 'd')},
       nullptr,
       &cp437},
      // The charset's names as CVX_TEXT takes them: utf-8 too, in any case.
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--charset=UTF-8"}, nullptr, &utf8},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT", "--charset=Cp437"}, "UTF-8", &cp437},
      {{"EXPORT", "-B", "1", "-OUT", "OUT.TXT"}, "Utf8", &utf8},
      // One dash keeps the DOS meaning: -FO and -F are unmatched options, ignored.
      {{"EXPORT", "-FOrmat=mbox", "-B", "1", "-F", "-OUT", "OUT.TXT"},
       nullptr,
       &cp437,
       "cvx: warning: -FOrmat=mbox: not an option of EXPORT: ignored\n"
       "cvx: warning: -F: not an option of EXPORT: ignored\n"},
  };
  // Each run writes to the same OUT.TXT, so from the second case on this also shows that an export
  // replaces the file and does not add to it.
  for (const Case& c : cases) {
    RunResult r = run(c.args, c.cvx_text);
    EXPECT_EQ(r.status, 0) << c.args.back() << r.err;
    // The order counts: the notices, then the warnings about ignored options, then the box.
    EXPECT_EQ(r.err, test::notices() + c.warnings + test::success_box) << c.args.back();
    EXPECT_EQ(read_file(dir / "OUT.TXT"), *c.written) << c.args.back();
  }
  // A bad CVX_TEXT is refused even where the option would decide.
  RunResult r = run({"EXPORT", "-B", "1", "-OUT", "BAD.TXT", "--charset=utf8"}, "latin1");
  EXPECT_EQ(r.status, 2);
  // One line of its own, not the two lines of a refused option, though the status is 2 as well.
  EXPECT_EQ(r.err, "cvx: CVX_TEXT must be utf8 or cp437, or be unset\n");
  // A name not used before, since OUT.TXT is still there from the loop.
  EXPECT_FALSE(file_exists(dir / "BAD.TXT"));
}

// The same export with and without the option: the closing box stays and the file is the same byte
// for byte. Without a command word the option does not silence the general help, which still goes
// to standard error with status 0.
TEST_F(LongOptionsEndToEnd, NoNoticesSkipsTheStartUpNoticesAlone) {
  ASSERT_EQ(run({"EXPORT", "-B", "1", "-OUT", "PLAIN.TXT"}).status, 0);
  RunResult r = run({"--no-notices", "EXPORT", "-B", "1", "-OUT", "OUT.TXT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, test::success_box);
  EXPECT_EQ(read_file(dir / "OUT.TXT"), read_file(dir / "PLAIN.TXT"));
  RunResult help = run({"--no-notices"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, test::general_help());
}

}  // namespace
}  // namespace cvx
