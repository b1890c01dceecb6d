// Header fields that strict mail readers take differently from Python's email
// package: names typed like encoded words, long subjects of accented and box-drawing
// characters, a subject word too long for its line. Python's readers compare each
// message with the text export (tests/e2e/scripts/archive_check.py, which also
// decodes every encoded word on its own), and notmuch, whose reader (GMime) joins
// adjacent words before decoding them, must show every subject whole.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::make_base;
using test::run_binary;
using test::run_shell;
using test::RunResult;
using test::TempDir;

const char archive_check[] = CVX_SOURCE_DIR "/tests/e2e/scripts/archive_check.py";

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct Message {
  std::string from, to, subject;
};

// Each with its own date, so that a reader lists them in this order.
const Message messages[] = {
    {"=?utf-8?q?Harbour_Lights_Sysop?=", "Pat =?UTF-8?B?U3lzb3A=?=",
     "Re: Grüße aus Lakeside und schöne Grüße an alle im Café am Hafen"},
    {"Pat Sample", "All", "A" + repeated("═", 71)},
    {"Pat Sample", "All", "AB" + repeated("═", 70)},
    {"Pat Sample", "All", "Minutes_of_the_Harbour_Lights_and_Lakeside_sysops_meeting_of_June_1994"},
    {"Pat Sample", "All", "Minutes_of_the_Harbour_Lights_and_Lakeside_sysops_meeting_of_May_1994"},
    {"Pat Sample", "All", "Supercalifragilisticexpialidocious-and-other-words-of-seventy-two-chars!"},
    {"Pat Sample", "All", repeated("é", 72)},
};

std::string description() {
  std::string text = "board 1 \"Harbour Lights\"\n";
  int number = 0;
  for (const Message& m : messages) {
    ++number;
    text += "message " + std::to_string(number) + " 1\n";
    text += "  from \"" + m.from + "\"\n  to \"" + m.to + "\"\n  subject \"" + m.subject + "\"\n";
    text += "  date \"03-" + std::to_string(10 + number) + "-94\"\n  time \"09:00\"\n";
    text += "  line \"Message " + std::to_string(number) + ".\"\nend\n";
  }
  return text;
}

class MailHeaderFields : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv = dir / "bbs";

  void SetUp() override {
    ASSERT_EQ(make_base(dir.path, description()), 0);
    ASSERT_EQ(export_to("ALL.TXT", {}, "utf8").status, 0);
    RunResult r = export_to("ALL.MBOX", {"--format=mbox", "--domain=bbs.example"});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  RunResult export_to(const std::string& out, const std::vector<std::string>& options, const char* cvx_text = nullptr) {
    std::vector<std::string> args = {"EXPORT", "-B", "1", "-OUT", out};
    args.insert(args.end(), options.begin(), options.end());
    return run_binary(cvx_binary, args, {{"CV", cv.c_str()}, {"CVX_TEXT", cvx_text}}, dir.path);
  }
};

// Python reads the names as they were typed, and every subject whole; each encoded
// word holds whole characters, none but a field's last is padded, and no subject line
// passes 78 columns.
TEST_F(MailHeaderFields, PythonReadsEveryNameAndSubjectAsTyped) {
  RunResult r = run_shell("python3 " + std::string(archive_check) + " mbox ALL.TXT ALL.MBOX bbs.example", dir.path);
  EXPECT_EQ(r.out, std::to_string(std::size(messages)) + "\n") << r.err;
}

// notmuch (GMime) shows each subject whole and each name as it was typed, not as the
// encoded word it looks like.
TEST_F(MailHeaderFields, NotmuchShowsEverySubjectWholeAndNamesAsTyped) {
  ASSERT_EQ(run_shell("command -v notmuch").status, 0) << "notmuch is not installed (.ci/run installs it)";
  test::write_file(dir / "notmuch-config", "[database]\npath=" + dir.path + "/mail\n[new]\ntags=\n");
  const std::string notmuch = "HOME='" + dir.path + "' NOTMUCH_CONFIG='" + dir.path + "/notmuch-config' notmuch ";
  RunResult r = run_shell(
      "python3 -c \"import mailbox; box = mailbox.Maildir('mail'); [box.add(m) for m in mailbox.mbox('ALL.MBOX')]\" "
      "&& " +
          notmuch + "new --quiet",
      dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = run_shell(notmuch +
                    "show --format=json --body=false --sort=oldest-first '*' | "
                    "jq -r '.. | objects | select(has(\"headers\")) | .headers | \"\\(.Subject)|\\(.From)|\\(.To)\"'",
                dir.path);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (const Message& m : messages) {
    std::string from = m.from == "Pat Sample" ? "Pat Sample <pat.sample@bbs.example>"
                                              : m.from + " <utf.8.q.harbour.lights.sysop@bbs.example>";
    std::string to = m.to == "All" ? "All <all@bbs.example>" : m.to + " <pat.utf.8.b.u3lzb3a@bbs.example>";
    expected += m.subject + "|" + from + "|" + to + "\n";
  }
  EXPECT_EQ(r.out, expected);
}

}  // namespace
}  // namespace cvx
