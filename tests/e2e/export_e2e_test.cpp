// EXPORT runs of the built cvx on small bases, every output file compared byte for byte.
//
// The expected files under expected/ are kept readable: UTF-8 for the code page 437
// bytes and LF line ends. Each is turned into the exact bytes cvx must write (code page
// 437, CR LF) before the comparison, so any stray byte in the output still shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host_text.h"
#include "support/crlf.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::list_dir;
using test::make_base;
using test::read_file;
using test::run_binary;
using test::RunResult;
using test::TempDir;

// UTF-8 text with LF line ends to the bytes of a text-mode file in code page 437.
std::string as_written(const std::string& utf8) {
  std::string bytes;
  EXPECT_EQ(cp437_from_utf8(utf8.c_str(), &bytes), 0) << utf8;
  return test::crlf(bytes);
}

std::string expected(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) {
    std::string part = read_file(CVX_SOURCE_DIR "/tests/e2e/expected/" + piece);
    EXPECT_NE(part, "<missing>") << piece;
    text += part;
  }
  return as_written(text);
}

using test::error_box;
using test::report;
using test::usage_report;
// A headless run that goes well says nothing.
const std::string success;

// The first message of board 1, as expected/basic/msg1.txt shows it.
const std::string message_1 = R"(
message 1 1
  from "Pat Sample"
  to "All"
  subject "Hello"
  date "03-14-94"
  time "09:12"
  next 3
  text "\x01MSGID: 1:555/1 1\r"
  line "Hi there."
  line ""
  line "Bye."
end
)";

// Three boards: 1 and 2 with messages (a deleted one among them), 3 without any.
const std::string basic_base = R"(
board 1 "General Chat"
board 2 "Sysop Corner"
board 3 "Empty Board"
)" + message_1 + R"(
message 2 2
  from "Harbour Lights Sysop"
  to "Pat Sample"
  subject "Colours"
  date "03-14-94"
  time "23:55"
  next 6
  text "\e[1;31mRed\e"
  break
  text "[0m text and \e[0 ok\r"
  text "one\x8d\ntwo\r\n"
end

message 3 1
  from "Lee Placeholder"
  to "Pat Sample"
  subject "Re: Hello"
  date "03-15-94"
  time "20:03"
  prev 1
  line "abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd xxxxxxxxxxxxxxxxxxxxxxxxx"
  line "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZAB"
  line " starts with a blank"
end

message 4 1
  deleted
  from "Pat Sample"
  subject "Never exported"
  line "gone"
end

message 5 1
  from "Renée Exemple"
  to "All"
  subject "Café ½"
  date "03-16-94"
  time "08:30"
  line "Grüße aus Lakeside! £5 ░▒▓█"
  text "no line end at the last line"
end

message 6 2
  from "Pat Sample"
  to "Harbour Lights Sysop"
  subject "Re: Colours"
  date "03-17-94"
  time "10:05"
  prev 2
  next 7
  line "Thanks."
end
)";

class ExportEndToEnd : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv;
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    cv = dir / "bbs";
  }
  void make(const std::string& description) { ASSERT_EQ(make_base(dir.path, description), 0); }
  // cvx EXPORT with these options, run in the scratch directory.
  RunResult run(std::vector<std::string> options) {
    options.insert(options.begin(), "EXPORT");
    return run_binary(cvx_binary, options, {{"CV", cv.c_str()}}, dir.path);
  }
  std::string out(const std::string& name) { return read_file(dir / name); }
};

TEST_F(ExportEndToEnd, OneFileForAllBoards) {
  make(basic_base);
  const char* const bbs_files[] = {"CONFIG.CV", "MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};
  std::string before;
  for (const char* name : bbs_files) before += read_file(cv + "/" + name);
  RunResult r = run({"-B", "*", "-OUT", "all.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, success);
  // A new file keeps the operator's spelling.
  EXPECT_EQ(list_dir(dir.path), "all.txt base.txt bbs");
  EXPECT_EQ(out("all.txt"),
            expected({"basic/msg1.txt", "basic/msg3.txt", "basic/msg5.txt", "basic/msg2.txt", "basic/msg6.txt"}));
  std::string after;
  for (const char* name : bbs_files) after += read_file(cv + "/" + name);
  EXPECT_EQ(after, before);  // the BBS files are only read
}

TEST_F(ExportEndToEnd, OneFilePerBoardAndNoneForABoardWithoutMessages) {
  make(basic_base);
  // Without the directory the first board's file cannot be made.
  RunResult r = run({"-MULTIPLE", "-B", "1;2;3", "-OUT", "export\\messages.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, error_box("Unable To Create Output File") +
                       report("cannot create board 1's output file export\\messag001.txt (export/messag001.txt): "
                              "No such file or directory"));
  EXPECT_EQ(list_dir(dir.path), "base.txt bbs");
  test::make_dir(dir / "EXPORT");
  r = run({"-MULTIPLE", "-B", "1;2;3", "-OUT", "export\\messages.txt"});
  EXPECT_EQ(r.status, 0);
  // The directory is found in upper case; the board files are named from the spelling given.
  EXPECT_EQ(list_dir(dir / "EXPORT"), "messag001.txt messag002.txt");
  EXPECT_EQ(out("EXPORT/messag001.txt"), expected({"basic/msg1.txt", "basic/msg3.txt", "basic/msg5.txt"}));
  EXPECT_EQ(out("EXPORT/messag002.txt"), expected({"basic/msg2.txt", "basic/msg6.txt"}));
}

// A base unpacked on Unix with lower-case names, on drive C:, found through CV=C:\ and
// exported onto drive D:.
TEST_F(ExportEndToEnd, ALowerCaseInstallationOnMappedDrives) {
  ASSERT_EQ(make_base(dir.path, basic_base + "lower_case_names\nsystem_dir sys\nmessage_base_dir msgbase\n", "bbs",
                      {"--dos-root", "C:\\"}),
            0);
  test::make_dir(dir / "out");
  std::string drive_d = dir / "out";
  RunResult r = run_binary(cvx_binary, {"EXPORT", "-B", "2", "-OUT", "d:\\board2.txt"},
                           {{"CV", "C:\\"}, {"CVX_DRIVE_C", cv.c_str()}, {"CVX_DRIVE_D", drive_d.c_str()}}, dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(list_dir(dir / "out"), "board2.txt");
  EXPECT_EQ(out("out/board2.txt"), expected({"basic/msg2.txt", "basic/msg6.txt"}));
}

TEST_F(ExportEndToEnd, CriteriaPickMessagesAndPositionsStillCount) {
  make(basic_base);
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> pieces;
    std::vector<std::string> warnings = {};  // what the run earns: it goes on all the same
  } cases[] = {
      {{"-B", "1", "-K"}, {"basic/msg1_kludge.txt", "basic/msg3.txt", "basic/msg5.txt"}},
      {{"-B", "1;2", "-FROM", "lee"}, {"basic/msg3.txt"}},
      {{"-B", "*", "-TO", "sysop"}, {"basic/msg6.txt"}},
      {{"-B", "0x1", "-SUBJECT", "caf"}, {"basic/msg5.txt"}},
      {{"-B", "1", "-SUBJECT", "Hello, world"}, {}, {"the export wrote no message"}},  // longer than the subject
      {{"-B", "1,2", "-FIRST", "2", "-LAST", "5"}, {"basic/msg3.txt", "basic/msg5.txt", "basic/msg2.txt"}},
      {{"-B", "2", "-FIRST", "100", "-LAST", "50"}, {}, {"-FIRST 100 is above -LAST 50: nothing can match"}},
      {{"-B", "3;300"},
       {},
       {"-B 300: there is no board 300 (boards are 1 to 200): ignored", "the export wrote no message"}},
      {{"-USER", "nobody", "-THREADS", "-B", "02"}, {"basic/msg2.txt", "basic/msg6.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.push_back("-OUT");
    options.push_back("OUT.TXT");
    RunResult r = run(options);
    EXPECT_EQ(r.status, 0) << options[1];
    std::string warned;
    for (const std::string& warning : c.warnings) warned += report("warning: " + warning);
    EXPECT_EQ(r.err, warned + success) << options[1];
    EXPECT_EQ(out("OUT.TXT"), expected(c.pieces)) << options[1] << " " << options[2];
  }
}

TEST_F(ExportEndToEnd, CommandLinesThatCannotBeUsedCreateNothing) {
  make(basic_base);
  std::string export_help;
  {
    RunResult r = run({});
    EXPECT_EQ(r.status, 2);
    export_help = r.err;
    EXPECT_EQ(export_help.rfind("EXPORT Messages To Text File(s)\n", 0), 0u) << export_help;
  }
  const std::string no_name =
      error_box("No Output Filename Specified") + report("no output file given: name it with -OUT");
  struct Case {
    std::vector<std::string> options;
    std::string box;
  } cases[] = {
      {{"-B", "1"}, no_name},
      {{"-B", "1", "-OUT"}, no_name},
      {{"-B", "1", "-OUT", ""}, no_name},
      {{"-T", "x", "-OUT", "X.TXT"}, export_help + usage_report("'x' is not the value of any option")},
      {{"1", "-OUT", "X.TXT"}, export_help + usage_report("'1' is not the value of any option")},
      {{"-B", "1", "fo.txt", "-OUT", "X.TXT"}, export_help + usage_report("'fo.txt' is not the value of any option")},
  };
  for (const Case& c : cases) {
    RunResult r = run(c.options);
    EXPECT_EQ(r.status, 2) << c.options[0];
    EXPECT_EQ(r.err, c.box) << c.options[0];
  }
  EXPECT_EQ(list_dir(dir.path), "base.txt bbs");
}

// A board whose count says more than its index holds, a header beyond the end of its
// file, a text that ends early, and a MSGINFO too short to read.
TEST_F(ExportEndToEnd, ADamagedBaseStopsWithItsErrorAndKeepsWhatWasWritten) {
  const std::string one_message = "board 1 \"General Chat\"\n" + message_1;
  const std::string header1 = expected({"basic/msg1.txt"});
  struct Case {
    std::string extra;
    std::string message;
    std::string file;
    std::string written;  // the output file afterwards; "<missing>" when none was made
  } cases[] = {
      {"active 1 2\n", "Unexpected End Of MSGIDX File", "MSGIDX.BBS", ""},
      {"index 9 1\n", "Unexpected End Of MSGHDR File", "MSGHDR.BBS", ""},
      {"truncate MSGTXT.BBS 200\n", "Unexpected End Of MSGTXT File", "MSGTXT.BBS", ""},
      {"truncate MSGINFO.BBS 405\n", "Unable to read MSGINFO file", "MSGINFO.BBS", "<missing>"},
  };
  // With "active 1 2" the first message is written before the index runs out, and
  // its header block says "of 2".
  std::string first_of_two = header1;
  first_of_two.replace(first_of_two.find("(1 of 3)"), 8, "(1 of 2)");
  cases[0].written = first_of_two;
  cases[1].written = first_of_two;
  // The header block reached the file; the body did not (its only block is cut short).
  cases[2].written = header1.substr(0, header1.find("Hi there."));
  cases[2].written.replace(cases[2].written.find("(1 of 3)"), 8, "(1 of 1)");
  for (const Case& c : cases) {
    TempDir fresh;
    ASSERT_EQ(make_base(fresh.path, one_message + c.extra), 0);
    std::string base = fresh / "bbs";
    RunResult r = run_binary(cvx_binary, {"EXPORT", "-B", "1", "-OUT", "OUT.TXT"}, {{"CV", base.c_str()}}, fresh.path);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err,
              error_box(c.message) +
                  report(base + "/" + c.file + " ends before the records it should hold: the message base is damaged"))
        << c.message;
    EXPECT_EQ(read_file(fresh / "OUT.TXT"), c.written) << c.message;
  }
}

TEST_F(ExportEndToEnd, OutputThatCannotBeCreatedOrWrittenIsAnError) {
  make(basic_base);
  RunResult r = run({"-B", "1", "-OUT", "NO\\SUCH\\DIR\\OUT.TXT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, error_box("Unable To Create Output File") +
                       report("cannot create the output file NO\\SUCH\\DIR\\OUT.TXT (NO/SUCH/DIR/OUT.TXT): "
                              "No such file or directory"));

  r = run({"-B", "1", "-OUT", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, error_box("Unable To Write Output File") +
                       report("cannot write the output file /dev/full: No space left on device"));
}

}  // namespace
}  // namespace cvx
