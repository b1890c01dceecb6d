// An archive kept by a nightly run: a full export on the first night, --update (or a
// maildir export, which always adds) on the nights after, while the BBS packs its
// base, purges and renumbers messages and takes new ones. Every archive is read back
// by Python's mailbox and json modules (tests/e2e/scripts/archive_messages.py), the
// maildir by notmuch too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::make_base;
using test::read_file;
using test::run_binary;
using test::RunResult;
using test::TempDir;

const char archive_messages[] = CVX_SOURCE_DIR "/tests/e2e/scripts/archive_messages.py";

// Night 1. Messages 4 and 5 have the same stored fields and different bodies.
const char night_1[] = R"(
board 1 "General Chat"
board 2 "Sysop Corner"
message 1 1
  from "Pat Sample"
  to "All"
  subject "Hello"
  date "03-14-94"
  time "09:12"
  next 2
  text "\x01MSGID: 1:555/7 1\r"
  line "Hello there."
end
message 2 1
  from "Lee Example"
  to "Pat Sample"
  subject "Re: Hello"
  date "03-14-94"
  time "10:00"
  prev 1
  next 3
  line "From the harbour, hello back."
  line ">From a quoted line"
end
message 3 1
  from "Pat Sample"
  to "Lee Example"
  subject "Re: Hello"
  date "03-14-94"
  time "11:30"
  prev 2
  line "Good to hear."
end
message 4 2
  from "Sysop"
  to "All"
  subject "Rules"
  date "03-15-94"
  time "08:00"
  line "Be kind."
end
message 5 2
  from "Sysop"
  to "All"
  subject "Rules"
  date "03-15-94"
  time "08:00"
  line "Be kind, and read the bulletins."
end
message 6 1
  from "Robin Placeholder"
  to "All"
  subject "Trivia"
  date "03-16-94"
  time "20:00"
  line "A question for the evening."
end
message 7 1
  from "Kim Harbour"
  to "All"
  subject "Swap meet"
  date "03-17-94"
  time "12:00"
  line "Saturday at the pier."
end
message 8 2
  from "Pat Sample"
  to "Sysop"
  subject "Question"
  date "03-18-94"
  time "18:45"
  line "Can I get more time online?"
end
message 9 1
  from "Lee Example"
  to "All"
  subject "Weekend"
  date "03-19-94"
  time "09:00"
  line "Anyone around this weekend?"
end
)";

// Night 2 (and night 3): packed. Messages 4, 6 and 8 purged, the rest renumbered
// 1 to 6 with their reply links, two new ones under the numbers 7 and 8 (8 was a
// purged message's).
const char night_2[] = R"(
board 1 "General Chat"
board 2 "Sysop Corner"
message 1 1
  from "Pat Sample"
  to "All"
  subject "Hello"
  date "03-14-94"
  time "09:12"
  next 2
  text "\x01MSGID: 1:555/7 1\r"
  line "Hello there."
end
message 2 1
  from "Lee Example"
  to "Pat Sample"
  subject "Re: Hello"
  date "03-14-94"
  time "10:00"
  prev 1
  next 3
  line "From the harbour, hello back."
  line ">From a quoted line"
end
message 3 1
  from "Pat Sample"
  to "Lee Example"
  subject "Re: Hello"
  date "03-14-94"
  time "11:30"
  prev 2
  line "Good to hear."
end
message 4 2
  from "Sysop"
  to "All"
  subject "Rules"
  date "03-15-94"
  time "08:00"
  line "Be kind, and read the bulletins."
end
message 5 1
  from "Kim Harbour"
  to "All"
  subject "Swap meet"
  date "03-17-94"
  time "12:00"
  line "Saturday at the pier."
end
message 6 1
  from "Lee Example"
  to "All"
  subject "Weekend"
  date "03-19-94"
  time "09:00"
  next 7
  line "Anyone around this weekend?"
end
message 7 1
  from "Kim Harbour"
  to "Lee Example"
  subject "Re: Weekend"
  date "03-20-94"
  time "07:30"
  prev 6
  text "\x01MSGID: 1:555/9 7\r"
  line "I will be at the pier."
end
message 8 2
  from "Sysop"
  to "All"
  subject "Rules"
  date "03-21-94"
  time "08:00"
  line "The rules, updated."
end
)";

constexpr int night_1_messages = 9;
constexpr int night_2_new = 2;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

class ArchiveUpdate : public ::testing::Test {
 protected:
  TempDir dir;
  std::string night_1_base = dir / "night1";
  std::string night_2_base = dir / "night2";

  void SetUp() override {
    ASSERT_EQ(make_base(dir.path, night_1, "night1"), 0);
    ASSERT_EQ(make_base(dir.path, night_2, "night2"), 0);
  }

  RunResult export_from(const std::string& base, const std::string& out, const std::vector<std::string>& options) {
    std::vector<std::string> args = {"EXPORT", "-B", "*", "-OUT", out, "--no-notices"};
    args.insert(args.end(), options.begin(), options.end());
    return run_binary(cvx_binary, args, {{"CV", base.c_str()}}, dir.path);
  }

  // What Python's readers find in the archive: a line per message.
  std::vector<std::string> messages_in(const std::string& form, const std::string& path) {
    RunResult r = test::run_shell("python3 " + std::string(archive_messages) + " " + form + " '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return lines_of(r.out);
  }

  static std::vector<std::string> ids_of(const std::vector<std::string>& messages) {
    std::vector<std::string> ids;
    for (const std::string& m : messages) ids.push_back(m.substr(0, m.find('\t')));
    return ids;
  }

  // Each message once: no ID twice, and no body twice under one ID stem.
  static void expect_each_once(const std::vector<std::string>& messages) {
    std::set<std::string> ids, stem_bodies;
    for (const std::string& m : messages) {
      std::string id = m.substr(0, m.find('\t'));
      std::string digest = m.substr(id.size() + 1, m.find('\t', id.size() + 1) - id.size() - 1);
      std::string stem = id.substr(1, 16);
      EXPECT_TRUE(ids.insert(id).second) << "twice: " << id;
      EXPECT_TRUE(stem_bodies.insert(stem + digest).second) << "the same body twice: " << m;
    }
  }
};

// The mailbox and JSON Lines kept over three nights: each night's old bytes stay the
// new file's beginning, the two new messages are added once, the purged messages
// stay, and the third night adds nothing. -KLUDGE on the second night and not on the
// third doubles nothing.
TEST_F(ArchiveUpdate, ThreeNightsOfAMailboxAndOfJsonLines) {
  struct Case {
    const char* format;
    const char* form;
    const char* name;
    std::vector<std::string> night_2_options;
  };
  const Case cases[] = {
      {"--format=mbox", "mbox", "ALL.MBOX", {}},
      {"--format=jsonl", "jsonl", "ALL.JSONL", {}},
      {"--format=mbox", "mbox", "KLUDGE.MBOX", {"-KLUDGE"}},
      {"--format=jsonl", "jsonl", "KLUDGE.JSONL", {"-KLUDGE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / c.name;
    RunResult r = export_from(night_1_base, c.name, {c.format});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string first = read_file(path);
    std::vector<std::string> night_1_messages_read = messages_in(c.form, path);
    ASSERT_EQ(night_1_messages_read.size(), static_cast<std::size_t>(night_1_messages));

    std::vector<std::string> options = {c.format, "--update", "--verbose"};
    options.insert(options.end(), c.night_2_options.begin(), c.night_2_options.end());
    r = export_from(night_2_base, c.name, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("added 2 messages"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("6 were there already"), std::string::npos) << r.err;
    std::string second = read_file(path);
    EXPECT_TRUE(starts_with(second, first));
    std::vector<std::string> after = messages_in(c.form, path);
    ASSERT_EQ(after.size(), static_cast<std::size_t>(night_1_messages + night_2_new));
    EXPECT_TRUE(std::equal(night_1_messages_read.begin(), night_1_messages_read.end(), after.begin()));
    expect_each_once(after);

    r = export_from(night_2_base, c.name, {c.format, "--update"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(path), second);
  }
}

// A message with the same stored fields as another, whose first copy was purged,
// is held by the archived copy under its suffix: nothing is added for it, and a full
// export of the same night would name it without the suffix.
TEST_F(ArchiveUpdate, TheSecondOfTwoAlikeIsHeldAfterTheFirstIsPurged) {
  ASSERT_EQ(export_from(night_1_base, "ALL.MBOX", {"--format=mbox"}).status, 0);
  std::vector<std::string> night_1_ids = ids_of(messages_in("mbox", dir / "ALL.MBOX"));
  std::string rules_copy;
  for (const std::string& id : night_1_ids) {
    if (id.find('.') == 17) rules_copy = id;
  }
  ASSERT_FALSE(rules_copy.empty()) << "the second Rules message has a suffix";

  ASSERT_EQ(export_from(night_2_base, "ALL.MBOX", {"--format=mbox", "--update"}).status, 0);
  std::vector<std::string> ids = ids_of(messages_in("mbox", dir / "ALL.MBOX"));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), rules_copy), 1);
  std::string stem = rules_copy.substr(0, 17);
  EXPECT_EQ(std::count_if(ids.begin(), ids.end(), [&](const std::string& id) { return starts_with(id, stem); }), 2);

  ASSERT_EQ(export_from(night_2_base, "FULL.MBOX", {"--format=mbox"}).status, 0);
  std::vector<std::string> full = ids_of(messages_in("mbox", dir / "FULL.MBOX"));
  EXPECT_EQ(std::count(full.begin(), full.end(), rules_copy), 0);
}

// A maildir over three nights: the first makes it, the others add the new messages;
// one moved into cur by a reader (with its flags) is not added again. notmuch counts
// the messages and threads them by their reply links.
TEST_F(ArchiveUpdate, ThreeNightsOfAMaildirReadByNotmuch) {
  std::string maildir = dir / "Maildir";
  RunResult r = export_from(night_1_base, "Maildir", {"--format=maildir"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> first = messages_in("maildir", maildir);
  ASSERT_EQ(first.size(), static_cast<std::size_t>(night_1_messages));
  EXPECT_EQ(test::list_dir(maildir + "/tmp"), "");

  // A reader saw one: new/NAME becomes cur/NAME:2,S.
  std::vector<std::string> fresh = lines_of(test::run_shell("ls '" + maildir + "/new'").out);
  ASSERT_EQ(fresh.size(), static_cast<std::size_t>(night_1_messages));
  ASSERT_EQ(::rename((maildir + "/new/" + fresh[0]).c_str(), (maildir + "/cur/" + fresh[0] + ":2,S").c_str()), 0);

  for (int night = 2; night <= 3; ++night) {
    SCOPED_TRACE(night);
    r = export_from(night_2_base, "Maildir", {"--format=maildir"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> now = messages_in("maildir", maildir);
    ASSERT_EQ(now.size(), static_cast<std::size_t>(night_1_messages + night_2_new));
    expect_each_once(now);
    EXPECT_EQ(test::list_dir(maildir + "/tmp"), "");
  }
  EXPECT_NE(read_file(maildir + "/cur/" + fresh[0] + ":2,S"), "<missing>");

  // The same messages as the mailbox of the same nights.
  ASSERT_EQ(export_from(night_1_base, "ALL.MBOX", {"--format=mbox"}).status, 0);
  ASSERT_EQ(export_from(night_2_base, "ALL.MBOX", {"--format=mbox", "--update"}).status, 0);
  std::vector<std::string> mbox = messages_in("mbox", dir / "ALL.MBOX");
  std::sort(mbox.begin(), mbox.end());
  EXPECT_EQ(messages_in("maildir", maildir), mbox);

  std::string config = dir / "notmuch-config";
  test::write_file(config, "[database]\npath=" + maildir + "\n[new]\ntags=new\n[maildir]\nsynchronize_flags=true\n");
  std::string notmuch = "NOTMUCH_CONFIG='" + config + "' notmuch ";
  RunResult indexed = test::run_shell(notmuch + "new");
  ASSERT_EQ(indexed.status, 0) << indexed.out << indexed.err;
  EXPECT_EQ(test::run_shell(notmuch + "count '*'").out, std::to_string(night_1_messages + night_2_new) + "\n");
  // Hello and its two replies; Weekend and its new reply; the other six alone.
  EXPECT_EQ(test::run_shell(notmuch + "count --output=threads '*'").out, "8\n");
  EXPECT_EQ(test::run_shell(notmuch + "count --output=threads subject:Hello").out, "1\n");
  EXPECT_EQ(test::run_shell(notmuch + "count subject:Hello").out, "3\n");
  EXPECT_EQ(test::run_shell(notmuch + "count --output=threads subject:Weekend").out, "1\n");
  EXPECT_EQ(test::run_shell(notmuch + "count subject:Weekend").out, "2\n");
  // The message a reader saw keeps its flag.
  EXPECT_EQ(test::run_shell(notmuch + "count tag:unread").out,
            std::to_string(night_1_messages + night_2_new - 1) + "\n");
}

// Bodies that every format writes in its own way (quoted From lines, empty lines at
// the end, glyphs, control bytes, quotes and backslashes, kludges in mid-line, lines
// wrapped at 80) read back as the same message: an update right after a full export
// adds nothing, whether -KLUDGE was given to either run or not.
TEST_F(ArchiveUpdate, AwkwardBodiesReadBackAsTheMessagesTheyAre) {
  const char awkward[] = R"(
board 1 "Café"
message 1 1
  from "Zoë"
  subject "Quoting"
  line "From the start"
  line ">From once"
  line ">>From twice"
  line "From"
  line ""
  line ""
end
message 2 1
  from "Ctl"
  subject "Bytes"
  text "Tab\there, bell \x07, del \x7f, quote \" and backslash \\ and \x01MID: kludge\r"
  text "A, B, \x01C, D\rE\r"
  line "Box ╔══╗ ½ ¼ é"
  text "\e[1;33mColour\e[0m and on\r"
  text "A line with no end"
end
message 3 1
  from "Long"
  subject "Wrapped"
  line "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen"
  line "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
  text "\x01PID: only kludges\r"
end
message 4 1
  from "Empty"
  subject "Nothing"
end
)";
  ASSERT_EQ(make_base(dir.path, awkward, "awkward"), 0);
  std::string base = dir / "awkward";
  struct Case {
    const char* format;
    const char* name;
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {"--format=mbox", "A.MBOX", {}, {}},
      {"--format=mbox", "B.MBOX", {"-KLUDGE"}, {}},
      {"--format=mbox", "C.MBOX", {}, {"-KLUDGE"}},
      {"--format=jsonl", "A.JSONL", {}, {}},
      {"--format=jsonl", "B.JSONL", {"-KLUDGE"}, {}},
      {"--format=jsonl", "C.JSONL", {}, {"-KLUDGE"}},
      {"--format=maildir", "AMAIL", {}, {}},
      {"--format=maildir", "BMAIL", {"-KLUDGE"}, {}},
      {"--format=maildir", "CMAIL", {}, {"-KLUDGE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = {c.format};
    options.insert(options.end(), c.first.begin(), c.first.end());
    RunResult r = export_from(base, c.name, options);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string listing = test::run_shell("ls -R '" + (dir / c.name) + "'").out;
    std::string before = read_file(dir / c.name);
    options = {c.format, "--update", "--verbose"};
    options.insert(options.end(), c.second.begin(), c.second.end());
    r = export_from(base, c.name, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("added 0 messages"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("4 were there already"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / c.name), before);
    EXPECT_EQ(test::run_shell("ls -R '" + (dir / c.name) + "'").out, listing);
  }
}

// One file per board: each board's archive is brought up to date on its own, a
// maildir per board named by the whole -OUT name and the board's three digits.
TEST_F(ArchiveUpdate, OneArchivePerBoardIsUpdatedOnItsOwn) {
  struct Case {
    const char* format;
    const char* form;
    const char* name;
    const char* board_1;
    const char* board_2;
  };
  const Case cases[] = {
      {"--format=mbox", "mbox", "ALL.MBOX", "ALL001.MBOX", "ALL002.MBOX"},
      {"--format=jsonl", "jsonl", "ALL.JSONL", "ALL001.JSONL", "ALL002.JSONL"},
      {"--format=maildir", "maildir", "Maildir", "Maildir001", "Maildir002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = export_from(night_1_base, c.name, {c.format, "-MULTIPLE"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Night 1: board 1 has 6 messages, board 2 three.
    std::string board_1 = dir / c.board_1, board_2 = dir / c.board_2;
    ASSERT_EQ(messages_in(c.form, board_1).size(), 6u);
    ASSERT_EQ(messages_in(c.form, board_2).size(), 3u);
    std::string first_1 = read_file(board_1), first_2 = read_file(board_2);
    r = export_from(night_2_base, c.name, {c.format, "-MULTIPLE", "--update"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> now_1 = messages_in(c.form, board_1), now_2 = messages_in(c.form, board_2);
    EXPECT_EQ(now_1.size(), 7u);
    EXPECT_EQ(now_2.size(), 4u);
    expect_each_once(now_1);
    expect_each_once(now_2);
    EXPECT_TRUE(starts_with(read_file(board_1), first_1));
    EXPECT_TRUE(starts_with(read_file(board_2), first_2));
  }
}

// A symbolic link as -OUT: the file it names is appended to, and the link stays.
TEST_F(ArchiveUpdate, ALinkLeadsToTheArchiveItNames) {
  test::make_dir(dir / "store");
  ASSERT_EQ(export_from(night_1_base, "store/ALL.MBOX", {"--format=mbox"}).status, 0);
  std::string first = read_file(dir / "store/ALL.MBOX");
  ASSERT_EQ(::symlink("store/ALL.MBOX", (dir / "LINK.MBOX").c_str()), 0);
  RunResult r = export_from(night_2_base, "LINK.MBOX", {"--format=mbox", "--update"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(::lstat((dir / "LINK.MBOX").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::string after = read_file(dir / "store/ALL.MBOX");
  EXPECT_TRUE(starts_with(after, first));
  EXPECT_EQ(messages_in("mbox", dir / "store/ALL.MBOX").size(),
            static_cast<std::size_t>(night_1_messages + night_2_new));
  EXPECT_EQ(test::list_dir(dir.path).find(".cvx-update"), std::string::npos);
  EXPECT_EQ(test::list_dir(dir / "store"), "ALL.MBOX");
}

// A dry run of an update says what each file would get and touches nothing.
TEST_F(ArchiveUpdate, ADryRunSaysHowManyWouldBeAdded) {
  ASSERT_EQ(export_from(night_1_base, "ALL.MBOX", {"--format=mbox"}).status, 0);
  std::string before = read_file(dir / "ALL.MBOX");
  RunResult r = export_from(night_2_base, "ALL.MBOX", {"--format=mbox", "--update", "--dry-run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 messages to add"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("6 there already"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir / "ALL.MBOX"), before);
}

}  // namespace
}  // namespace cvx
