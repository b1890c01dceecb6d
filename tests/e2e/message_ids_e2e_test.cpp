// Message-IDs that name a message for good: made from the stored fields as sha256sum
// makes them, the same after the base is renumbered, a copy for the repeats of a file,
// parents named up to their thread's root; the List-Id of each board. Read back by
// Python's mailbox module, jq and notmuch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/lines.h"
#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::lines_of;
using test::make_base;
using test::read_file;
using test::run_binary;
using test::RunResult;
using test::TempDir;

const char mail_fields[] = CVX_SOURCE_DIR "/tests/e2e/scripts/mail_fields.py";

class MessageIds : public ::testing::Test {
 protected:
  TempDir dir;

  RunResult export_base(const std::string& base, const std::string& out, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"EXPORT", "-B", "*", "-OUT", out};
    args.insert(args.end(), options.begin(), options.end());
    return run_binary(cvx_binary, args, {{"CV", base.c_str()}, {"CVX_DRIVE_C", base.c_str()}}, dir.path);
  }

  RunResult shell(const std::string& command) { return test::run_shell(command, dir.path); }

  // The mailbox and the JSON Lines of the same selection, and each message's
  // "Message-ID In-Reply-To References" from the mailbox (Python), which the JSON
  // Lines must give too (jq).
  std::vector<std::string> exported_ids(const std::string& base, const std::vector<std::string>& options = {}) {
    std::vector<std::string> mbox = options, jsonl = options;
    mbox.push_back("--format=mbox");
    jsonl.push_back("--format=jsonl");
    EXPECT_EQ(export_base(base, "IDS.MBOX", mbox).status, 0);
    EXPECT_EQ(export_base(base, "IDS.JSONL", jsonl).status, 0);
    RunResult from_mailbox = shell("python3 " + std::string(mail_fields) + " ids IDS.MBOX");
    EXPECT_EQ(from_mailbox.status, 0) << from_mailbox.err;
    RunResult from_jsonl = shell(
        "jq -r '\"\\(.message_id) \\(.in_reply_to // \"-\") "
        "\\(if .references == [] then \"-\" else .references | join(\" \") end)\"' IDS.JSONL");
    EXPECT_EQ(from_jsonl.status, 0) << from_jsonl.err;
    EXPECT_EQ(from_jsonl.out, from_mailbox.out);
    return lines_of(from_mailbox.out);
  }

  // "<STEM@cvx.invalid>" for the fields, STEM made by sha256sum.
  std::string sha256sum_id(const std::vector<std::string>& fields) {
    std::string command = "printf '%s\\0'";
    for (const std::string& field : fields) command += " '" + field + "'";
    RunResult r = shell(command + " | sha256sum | cut -c1-16");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), 17u) << r.out;
    return "<" + r.out.substr(0, 16) + "@cvx.invalid>";
  }
};

// The first word of a line of exported_ids: the message's own ID.
std::string own_id(const std::string& line) { return line.substr(0, line.find(' ')); }

TEST_F(MessageIds, TheSampleBasesFirstMessageHasTheIdThatSha256sumGives) {
  std::string sample = dir / "sample";
  ASSERT_EQ(test::make_sample_base(sample), 0);
  std::vector<std::string> ids = exported_ids(sample);
  ASSERT_EQ(ids.size(), 21u);
  std::string first =
      sha256sum_id({"1", "03-14-94", "09:12", "Harbour Lights Sysop", "All", "Welcome to Harbour Lights BBS"});
  EXPECT_EQ(ids[0], first + " - -");
  // Message 3 answers it.
  std::string third = sha256sum_id(
      {"1", "03-15-94", "20:03", "Lee Placeholder", "Harbour Lights Sysop", "Re: Welcome to Harbour Lights BBS"});
  EXPECT_EQ(ids[2], third + " " + first + " " + first);
}

// A field's text ends at its count or its first NUL, whichever comes first, and
// nothing after it goes into the hash.
TEST_F(MessageIds, AFieldGoesIntoTheHashUpToItsCountOrItsFirstNul) {
  ASSERT_EQ(make_base(dir.path, R"(
board 7 "Lakeside"
message 1 7
  from "Pat Sample\0Left over"
  from_count 19
  to "All"
  subject "Hello there"
  subject_count 5
  date "06-01-95"
  time "18:30"
  line "Hi."
end
)"),
            0);
  std::vector<std::string> ids = exported_ids(dir / "bbs");
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0], sha256sum_id({"7", "06-01-95", "18:30", "Pat Sample", "All", "Hello"}) + " - -");
}

// A night's messages; `number` gives each its number on that night and `deleted`
// adds the deleted entries a pack takes away.
std::string night(const std::function<int(int)>& number, bool deleted) {
  struct Stored {
    int board;
    const char* from;
    const char* subject;
    const char* time;
    int answers;  // which of them, from 1; 0: none
  } messages[] = {
      {1, "Pat Sample", "Opening night", "19:00", 0},   {1, "Lee Placeholder", "Re: Opening night", "19:30", 1},
      {2, "Robin Placeholder", "Trades", "20:00", 0},   {1, "Pat Sample", "Re: Re: Opening night", "21:15", 2},
      {2, "Lee Placeholder", "Re: Trades", "22:45", 3},
  };
  std::string text = "board 1 \"General Chat\"\nboard 2 \"Swap Shop\"\n";
  int which = 0;
  for (const Stored& m : messages) {
    ++which;
    if (deleted) text += "index -1 1\n";
    text += "message " + std::to_string(number(which)) + " " + std::to_string(m.board) + "\n";
    text += std::string("  from \"") + m.from + "\"\n  to \"All\"\n  subject \"" + m.subject + "\"\n";
    text += std::string("  date \"04-02-95\"\n  time \"") + m.time + "\"\n";
    if (m.answers != 0) text += "  prev " + std::to_string(number(m.answers)) + "\n";
    text += "  line \"Message " + std::to_string(which) + ".\"\nend\n";
  }
  return text;
}

// A pack renumbers the messages; every ID, and every parent named, stays as it was.
TEST_F(MessageIds, ARenumberedBaseKeepsEveryId) {
  ASSERT_EQ(make_base(dir.path, night([](int which) { return 100 + 3 * which; }, true), "before"), 0);
  ASSERT_EQ(make_base(dir.path, night([](int which) { return which; }, false), "after"), 0);
  std::vector<std::string> before = exported_ids(dir / "before");
  std::string numbers_before = shell("grep '^X-BBS-Message' IDS.MBOX").out;
  std::vector<std::string> after = exported_ids(dir / "after");
  std::string numbers_after = shell("grep '^X-BBS-Message' IDS.MBOX").out;
  ASSERT_EQ(before.size(), 5u);
  EXPECT_EQ(after, before);
  EXPECT_NE(numbers_after, numbers_before);
  // Board 1's messages 1, 2 and 4, then board 2's 3 and 5: 2 answers 1, 4 answers 2,
  // 5 answers 3.
  EXPECT_EQ(before[1], own_id(before[1]) + " " + own_id(before[0]) + " " + own_id(before[0]));
  EXPECT_EQ(before[2], own_id(before[2]) + " " + own_id(before[1]) + " " + own_id(before[0]) + " " + own_id(before[1]));
  EXPECT_EQ(before[4], own_id(before[4]) + " " + own_id(before[3]) + " " + own_id(before[3]));
}

// Messages whose stored fields are all the same share a stem: the first of a file
// has it bare, the N-th with ".N", in export order; a reply names the bare stem. The
// board is one of the fields, and each file counts its own copies.
TEST_F(MessageIds, TheRepeatsOfTheSameStoredFieldsGetACopyNumber) {
  std::string description = "board 1 \"General Chat\"\nboard 2 \"Swap Shop\"\n";
  for (const char* at : {"1 1", "2 1", "3 2", "4 1"}) {
    description += std::string("message ") + at +
                   "\n  from \"Pat Sample\"\n  to \"All\"\n  subject \"Test\"\n  date \"05-05-95\"\n  time \"10:00\"\n"
                   "  line \"Just testing.\"\nend\n";
  }
  description +=
      "message 5 2\n  from \"Lee Placeholder\"\n  to \"Pat Sample\"\n  subject \"Re: Test\"\n  prev 2\n"
      "  line \"It works.\"\nend\n";
  ASSERT_EQ(make_base(dir.path, description), 0);
  std::string on_one = sha256sum_id({"1", "05-05-95", "10:00", "Pat Sample", "All", "Test"});
  std::string on_two = sha256sum_id({"2", "05-05-95", "10:00", "Pat Sample", "All", "Test"});
  auto copy = [](const std::string& id, int n) { return id.substr(0, 17) + "." + std::to_string(n) + id.substr(17); };
  std::vector<std::string> ids = exported_ids(dir / "bbs");
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids[0], on_one + " - -");
  EXPECT_EQ(ids[1], copy(on_one, 2) + " - -");
  EXPECT_EQ(ids[2], copy(on_one, 3) + " - -");
  EXPECT_EQ(ids[3], on_two + " - -");
  EXPECT_EQ(own_id(ids[4]).size(), on_one.size());
  EXPECT_EQ(ids[4].substr(ids[4].find(' ')), " " + on_one + " " + on_one);

  // One file per board: board 2's file starts its own count.
  ASSERT_EQ(export_base(dir / "bbs", "B.MBOX", {"--format=mbox", "-MULTIPLE"}).status, 0);
  RunResult r = shell("python3 " + std::string(mail_fields) + " ids B002.MBOX");
  EXPECT_EQ(lines_of(r.out)[0], on_two + " - -") << r.err;
}

// A message that answers itself names no parent; in a loop the lowest number is the
// root; a long chain names its root first and then the nine nearest. notmuch threads
// them as the links say.
TEST_F(MessageIds, ThreadsNameTheirRootFirstAndNoMessageNamesItself) {
  std::string description = "board 1 \"General Chat\"\n";
  auto message = [&](int number, int prev) {
    description += "message " + std::to_string(number) + " 1\n  from \"Pat Sample\"\n  subject \"Thread " +
                   std::to_string(number) + "\"\n  date \"07-04-96\"\n  time \"12:00\"\n  prev " +
                   std::to_string(prev) + "\n  line \"Text.\"\nend\n";
  };
  message(1, 1);  // answers itself
  message(2, 3);  // a loop of two
  message(3, 2);
  for (int n = 4; n <= 15; ++n) message(n, n - 1);  // a chain of 12 from 4, whose link is 3
  // 4's link leads into the loop: its root is the loop's.
  ASSERT_EQ(make_base(dir.path, description), 0);
  std::vector<std::string> ids = exported_ids(dir / "bbs");
  ASSERT_EQ(ids.size(), 15u);
  auto id = [&](int number) { return own_id(ids[number - 1]); };
  auto names = [&](int number, std::vector<int> references) {
    std::string line = id(number) + " " + (references.empty() ? "-" : id(references.back()));
    if (references.empty()) return line + " -";
    for (int r : references) line += " " + id(r);
    return line;
  };
  EXPECT_EQ(ids[0], names(1, {}));
  EXPECT_EQ(ids[1], names(2, {}));
  EXPECT_EQ(ids[2], names(3, {2}));
  EXPECT_EQ(ids[3], names(4, {2, 3}));
  EXPECT_EQ(ids[10], names(11, {2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(ids[11], names(12, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(ids[12], names(13, {2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(ids[14], names(15, {2, 6, 7, 8, 9, 10, 11, 12, 13, 14}));

  // notmuch, from a maildir of the mailbox: two threads, 1 alone and 2 to 15.
  ASSERT_EQ(shell("printf '[database]\\npath=%s/mail\\n[new]\\ntags=new\\n' \"$PWD\" > notmuch.cfg && "
                  "python3 -c \"import mailbox\nbox = mailbox.Maildir('mail')\n"
                  "for m in mailbox.mbox('IDS.MBOX'): box.add(m)\" && "
                  "NOTMUCH_CONFIG=notmuch.cfg notmuch new >/dev/null")
                .status,
            0);
  RunResult r = shell("NOTMUCH_CONFIG=notmuch.cfg notmuch count --output=threads '*'");
  EXPECT_EQ(r.out, "2\n") << r.err;
  r = shell(
      "export NOTMUCH_CONFIG=notmuch.cfg; notmuch count $(notmuch search --output=threads 'subject:\"Thread 15\"')");
  EXPECT_EQ(r.out, "14\n") << r.err;
}

// One List-Id a board, the same on every run and on no other board, its phrase the
// board's name as a reader shows it, cut where its written form would pass 255
// characters. notmuch indexes it with the line the manual gives.
TEST_F(MessageIds, EachBoardHasItsOwnListId) {
  std::string long_name;
  for (int i = 0; i < 127; ++i) long_name += "╬";
  std::string description = "board 1 \"General Chat\"\nboard 2 \"Café Crème\"\nboard 3 \"" + long_name +
                            "\"\nboard 4 \"\"\nboard 5 \"General Chat\"\nboard 6 \"Dr. Who's, \\\"Bob\\\"\"\n";
  for (int board = 1; board <= 6; ++board) {
    description += "message " + std::to_string(board) + " " + std::to_string(board) +
                   "\n  from \"Pat Sample\"\n  line \"Hi.\"\nend\n";
  }
  ASSERT_EQ(make_base(dir.path, description), 0);
  ASSERT_EQ(export_base(dir / "bbs", "NIGHT1.MBOX", {"--format=mbox"}).status, 0);
  ASSERT_EQ(export_base(dir / "bbs", "NIGHT2.MBOX", {"--format=mbox"}).status, 0);
  EXPECT_EQ(shell("grep -A1 '^List-Id' NIGHT1.MBOX").out, shell("grep -A1 '^List-Id' NIGHT2.MBOX").out);

  RunResult r = shell("python3 " + std::string(mail_fields) + " list-id NIGHT1.MBOX");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0], "board-1.cvx.invalid|12|General Chat");
  EXPECT_EQ(lines[1], "board-2.cvx.invalid|28|Café Crème");
  EXPECT_EQ(lines[3], "board-4.cvx.invalid|0|");
  EXPECT_EQ(lines[4], "board-5.cvx.invalid|12|General Chat");
  EXPECT_EQ(lines[5], "board-6.cvx.invalid|20|Dr. Who's, \"Bob\"");
  // The long name: encoded words up to 255 characters, whole characters of the name.
  std::vector<std::string> parts;
  for (std::size_t at = 0, bar; (bar = lines[2].find('|', at)) != std::string::npos || at < lines[2].size();
       at = bar + 1) {
    if (bar == std::string::npos) bar = lines[2].size();
    parts.push_back(lines[2].substr(at, bar - at));
  }
  ASSERT_EQ(parts.size(), 3u) << lines[2];
  EXPECT_EQ(parts[0], "board-3.cvx.invalid");
  EXPECT_LE(std::stoi(parts[1]), 255);
  EXPECT_GT(std::stoi(parts[1]), 200);
  EXPECT_GT(parts[2].size(), 3u * 40);
  EXPECT_EQ(long_name.compare(0, parts[2].size(), parts[2]), 0) << parts[2];

  ASSERT_EQ(shell("printf '[database]\\npath=%s/mail\\n[new]\\ntags=new\\n[index]\\nheader.List=List-Id\\n' "
                  "\"$PWD\" > notmuch.cfg && "
                  "python3 -c \"import mailbox\nbox = mailbox.Maildir('mail')\n"
                  "for m in mailbox.mbox('NIGHT1.MBOX'): box.add(m)\" && "
                  "NOTMUCH_CONFIG=notmuch.cfg notmuch new >/dev/null")
                .status,
            0);
  for (const char* board : {"board-1.cvx.invalid", "board-2.cvx.invalid", "board-5.cvx.invalid"}) {
    r = shell(std::string("NOTMUCH_CONFIG=notmuch.cfg notmuch count List:") + board);
    EXPECT_EQ(r.out, "1\n") << board << r.err;
  }
  r = shell("NOTMUCH_CONFIG=notmuch.cfg notmuch count 'List:\"General Chat\"'");
  EXPECT_EQ(r.out, "2\n") << r.err;
}

}  // namespace
}  // namespace cvx
