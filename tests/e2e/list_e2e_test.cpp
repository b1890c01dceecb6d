// cvx --list: what the base holds, on standard output; its boards, counts, numbers and
// dates as the export of every board writes them, its errors as a script run's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/file_snapshot.h"
#include "support/latin1_locale.h"
#include "support/lines.h"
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

// Deleted entries between live ones, a named board without messages, a board whose
// messages are all deleted, one without a name, a header whose number is not its
// entry's, and control bytes in a name.
const char mixed_base[] = R"(
board 1 "General"
board 2 "Empty Board"
board 3 "Deleted Only"
board 6 "Ctl\x01\e[2J"
message 5 1
  date "01-02-94"
  line "five"
end
message 2 1
  deleted
  date "09-09-99"
end
message 9 1
  date "02-03-94"
  line "nine"
end
message 3 3
  deleted
end
message 7 4
  date "03-04-94"
  header_number 40
  line "seven"
end
message 1 1
  date "12-31-93"
  line "one"
end
message 8 6
  date "05-06-94"
  line "eight"
end
)";

// Checks the listing against a second source, the export of the same base. boards_in_export parses
// the header blocks and boards_in_listing reads the JSON Lines, and both give one string per board
// in the same form, so comparing the two vectors also compares the order of the boards. There is
// no SetUp: each test makes its own base under cv before the first run.
class ListEndToEnd : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv = dir / "bbs";
  RunResult run(const std::vector<std::string>& args, const std::vector<test::EnvSetting>& extra = {}) {
    std::vector<test::EnvSetting> env = {{"CV", cv.c_str()}, {"CVX_DRIVE_C", cv.c_str()}, {"CVX_TRANSCRIPT", nullptr}};
    env.insert(env.end(), extra.begin(), extra.end());
    return run_binary(cvx_binary, args, env, dir.path);
  }

  // Each board the export of every board wrote, from its header blocks: the fields
  // --list gives, joined by "|".
  std::vector<std::string> boards_in_export() {
    // The export is asked for in UTF-8 because the names are later compared with those in the JSON
    // Lines, which are UTF-8 whatever the charset of the text output.
    RunResult exported = run({"EXPORT", "-B", "*", "-OUT", "ALL.TXT"}, {{"CVX_TEXT", "utf8"}});
    EXPECT_EQ(exported.status, 0) << exported.err;
    std::string text = read_file(dir / "ALL.TXT");
    std::vector<std::string> boards;
    std::string name, first_date, last_date;
    long lowest = 0, highest = 0, count = 0, position = 0;
    // Closes the board gathered so far. The count is still 0 when the first header arrives, so
    // that call adds nothing.
    auto finish = [&] {
      if (count > 0) {
        boards.push_back(name + "|" + std::to_string(count) + "|" + std::to_string(lowest) + "|" +
                         std::to_string(highest) + "|" + first_date + "|" + last_date);
      }
    };
    for (const std::string& line : test::lines_of(text)) {
      if (line.rfind("Message : #", 0) == 0) {
        // The prefix is 11 characters long, so the number starts at offset 11, and stol stops at
        // the blank behind it.
        long number = std::stol(line.substr(11));
        // The name lies between the first " - " and the last " (", so it may hold either of them
        // itself. For a board without a name, open equals dash + 3 and the name comes out empty.
        std::size_t dash = line.find(" - "), open = line.rfind(" (");
        long of = 0;
        std::sscanf(line.c_str() + open, " (%ld of %ld)", &position, &of);
        // Position 1 is what marks a new board. The board before it must be finished first, since
        // the next lines overwrite its name, count and numbers.
        if (position == 1) {
          finish();
          name = line.substr(dash + 3, open - dash - 3);
          count = of;
          lowest = highest = number;
        }
        // Numbers need not rise within a board: board 1 of mixed_base gives 5, 9, 1, so lowest
        // goes 5, 5, 1 and highest 5, 9, 9.
        lowest = std::min(lowest, number);
        highest = std::max(highest, number);
      } else if (line.rfind("   Date : ", 0) == 0) {
        // The date starts after the 10 characters of the prefix and ends at the next blank, which
        // leaves the time out.
        std::string date = line.substr(10, line.find(' ', 10) - 10);
        // Position still belongs to the header line read just before. First and last follow the
        // order of the messages and not the calendar, so last_date is simply overwritten each
        // time.
        if (position == 1) first_date = date;
        last_date = date;
      }
    }
    // No further header follows the last board, so it is closed here.
    finish();
    return boards;
  }

  // The boards with messages as --list --format=jsonl gives them, each line read by jq.
  std::vector<std::string> boards_in_listing() {
    RunResult listed = run({"--list", "--format=jsonl"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    test::write_file(dir / "list.jsonl", listed.out);
    // Boards with no messages have no header block in the export, so select drops them here too.
    // The numbers go through tostring so that join gets strings, and -r prints the result without
    // JSON quotes.
    std::string command =
        "jq -r 'select(.messages > 0) | [.board_name, .messages, .lowest, .highest, .first_date, "
        ".last_date] | map(tostring) | join(\"|\")' '" +
        dir / "list.jsonl" + "'";
    RunResult jq = test::run_shell(command);
    EXPECT_EQ(jq.status, 0) << command << "\n" << jq.err;
    return test::lines_of(jq.out);
  }
};

TEST_F(ListEndToEnd, AGeneratedBaseIsListedAsItsExportSaysAndNothingIsWritten) {
  ASSERT_EQ(make_base(dir.path, mixed_base), 0);
  std::vector<test::FileSnapshot> before = test::snapshot_files(cv);
  RunResult listed = run({"--list"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "");
  // Board 1 has three live messages, its deleted one giving neither a count nor the date 09-09-99.
  // Board 4 has no name but is listed for its message, whose number is the header's 40 and not the
  // entry's 7. Board 5 has neither name nor messages and gets no row, so the total is 5 boards and
  // 3 + 1 + 1 messages.
  EXPECT_EQ(listed.out,
            "Board  Name            Messages  Lowest  Highest  First     Last\n"
            "    1  General                3       1        9  01-02-94  12-31-93\n"
            "    2  Empty Board            0       -        -  -         -\n"
            "    3  Deleted Only           0       -        -  -         -\n"
            "    4                         1      40       40  03-04-94  03-04-94\n"
            "    6  Ctl\\x01\\x1b[2J         1       8        8  05-06-94  05-06-94\n"
            "Total  5 boards               5\n");
  RunResult json = run({"--format", "jsonl", "--list", "--no-notices"});
  EXPECT_EQ(json.status, 0);
  // Only the first line is compared. Were the newline missing, find would give npos, npos + 1
  // wraps to 0, and the empty string would fail the comparison.
  EXPECT_EQ(json.out.substr(0, json.out.find('\n') + 1),
            "{\"board\":1,\"board_name\":\"General\",\"messages\":3,\"lowest\":1,\"highest\":9,"
            "\"first_date\":\"01-02-94\",\"last_date\":\"12-31-93\"}\n");
  EXPECT_NE(json.out.find("{\"board\":2,\"board_name\":\"Empty Board\",\"messages\":0,\"lowest\":null,\"highest\":null,"
                          "\"first_date\":null,\"last_date\":null}\n"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"board_name\":\"Ctl\\u0001\\u001b[2J\""), std::string::npos) << json.out;
  EXPECT_EQ(test::snapshot_difference(before, test::snapshot_files(cv)), "");
  // This has to come before the two helpers below, which put ALL.TXT and list.jsonl into the same
  // directory.
  EXPECT_EQ(test::list_dir(dir.path), "base.txt bbs");

  std::vector<std::string> exported = boards_in_export();
  // Boards 1, 4 and 6 have live messages. The fixed size keeps two empty vectors from passing as
  // equal.
  EXPECT_EQ(exported.size(), 3u);
  EXPECT_EQ(boards_in_listing(), exported);
}

// The files are found by the export's case rules: names unpacked in lower case too.
TEST_F(ListEndToEnd, TheBaseIsFoundByTheExportsCaseRules) {
  ASSERT_EQ(make_base(dir.path, std::string(mixed_base) + "lower_case_names\n"), 0);
  // Makes sure the base really has lower-case names; with upper-case ones the run below would
  // prove nothing about the case rules.
  ASSERT_TRUE(test::file_exists(cv + "/msgidx.bbs"));
  RunResult listed = run({"--list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("    1  General                3       1        9  01-02-94  12-31-93\n"),
            std::string::npos)
      << listed.out;
}

TEST_F(ListEndToEnd, TheSampleBaseIsListedAsItsExportSays) {
  ASSERT_EQ(test::make_sample_base(cv), 0);
  std::vector<std::string> exported = boards_in_export();
  EXPECT_EQ(exported.size(), 5u);
  EXPECT_EQ(boards_in_listing(), exported);
}

// The errors, their lines and statuses are the export's; standard output stays empty.
TEST_F(ListEndToEnd, ErrorsAreToldAsAnExportTellsThem) {
  struct Case {
    const char* name;
    std::string description;
  } cases[] = {
      {"no base", ""},
      {"an index that ends early", std::string(mixed_base) + "active 6 2\n"},
      {"a header past its file", std::string(mixed_base) + "truncate MSGHDR.BBS 200\n"},
      {"a short MSGINFO", std::string(mixed_base) + "truncate MSGINFO.BBS 100\n"},
      {"a text file cut inside a message", std::string(mixed_base) + "truncate MSGTXT.BBS 700\n"},
      {"a text block range past the end",
       std::string(mixed_base) + "message 4 2\n  first_block 900\n  block_count 2\nend\n"},
  };
  for (const Case& c : cases) {
    TempDir case_dir;
    std::string base = case_dir / "bbs";
    if (!c.description.empty()) {
      ASSERT_EQ(make_base(case_dir.path, c.description), 0) << c.name;
    }
    std::vector<test::EnvSetting> env = {{"CV", base.c_str()}, {"CVX_TRANSCRIPT", nullptr}};
    RunResult listed = run_binary(cvx_binary, {"--list"}, env, case_dir.path);
    RunResult exported = run_binary(cvx_binary, {"EXPORT", "-B", "*", "-OUT", "ALL.TXT"}, env, case_dir.path);
    EXPECT_EQ(listed.status, 1) << c.name;
    EXPECT_EQ(listed.status, exported.status) << c.name;
    EXPECT_EQ(listed.err, exported.err) << c.name;
    EXPECT_NE(listed.err, "") << c.name;
    EXPECT_EQ(listed.out, "") << c.name;
  }
}

// The lines that start with "cvx:" and are not warnings: what failed, if anything.
std::string error_lines(const std::string& err) {
  std::string lines;
  for (const std::string& line : test::lines_of(err)) {
    if (line.rfind("cvx: ", 0) == 0 && line.rfind("cvx: warning: ", 0) != 0) lines += line + "\n";
  }
  return lines;
}

// Bases damaged at random, each a file cut or a header's text blocks moved: the
// listing fails where the export of every board fails, with the same line, and
// succeeds where it succeeds.
TEST_F(ListEndToEnd, RandomlyDamagedBasesFailTheListingAsTheyFailTheExport) {
  const char* files[] = {"MSGTXT.BBS", "MSGTXT.BBS", "MSGHDR.BBS", "MSGIDX.BBS", "MSGINFO.BBS", "MESSAGES.CV"};
  std::mt19937 random(20270103);
  int failed = 0;
  for (int round = 0; round < 50; ++round) {
    TempDir case_dir;
    std::string base = case_dir / "bbs";
    std::string seed = std::to_string(round + 1);
    ASSERT_EQ(test::run_mkbase(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "30", "--boards", "4", "--seed",
                                                          seed, "--text-bytes", "500", base}),
              0);
    std::string damage;
    if (random() % 3 == 0) {
      // A header's first block or block count overwritten, the files kept whole.
      std::string headers = read_file(base + "/MSGHDR.BBS");
      std::size_t record = random() % (headers.size() / 187);
      std::size_t at = record * 187 + 8 + random() % 4;
      headers[at] = static_cast<char>(random() % 256);
      test::write_file(base + "/MSGHDR.BBS", headers);
      damage = "header " + std::to_string(record + 1) + " byte " + std::to_string(at % 187);
    } else {
      const char* file = files[random() % (sizeof files / sizeof files[0])];
      std::string path = base + "/" + file;
      auto size = std::filesystem::file_size(path);
      auto cut = static_cast<std::uintmax_t>(random() % (size + 1));
      std::filesystem::resize_file(path, cut);
      damage = std::string(file) + " cut to " + std::to_string(cut);
    }
    std::vector<test::EnvSetting> env = {{"CV", base.c_str()}, {"CVX_TRANSCRIPT", nullptr}};
    RunResult listed = run_binary(cvx_binary, {"--list"}, env, case_dir.path);
    RunResult json = run_binary(cvx_binary, {"--list", "--format=jsonl"}, env, case_dir.path);
    RunResult exported = run_binary(cvx_binary, {"EXPORT", "-B", "*", "-OUT", "ALL.TXT"}, env, case_dir.path);
    std::string where = "seed " + seed + ", " + damage;
    EXPECT_EQ(listed.status, exported.status) << where << "\n" << exported.err;
    EXPECT_EQ(error_lines(listed.err), error_lines(exported.err)) << where;
    EXPECT_EQ(json.status, exported.status) << where;
    EXPECT_EQ(error_lines(json.err), error_lines(exported.err)) << where;
    if (exported.status != 0) {
      ++failed;
      EXPECT_NE(error_lines(exported.err), "") << where;
      EXPECT_EQ(listed.out, "") << where;
    }
  }
  // Damage of every kind, and some that the export gets through.
  EXPECT_GT(failed, 10);
  EXPECT_LT(failed, 50);
}

// The table is written in the locale's charset, as every line for the operator is;
// JSON Lines stay UTF-8.
TEST_F(ListEndToEnd, TheTableSpeaksTheLocalesCharset) {
  CVX_NEED_LATIN1_LOCALE();
  ASSERT_EQ(make_base(dir.path, "board 1 \"Caf\u00e9\"\n"), 0);
  const std::string& locpath = test::latin1_locale_path();
  std::vector<test::EnvSetting> latin1 = {{"LOCPATH", locpath.c_str()}, {"LC_ALL", test::latin1_locale}};
  RunResult table = run({"--list"}, latin1);
  EXPECT_EQ(table.status, 0) << table.err;
  // In Latin-1 the last letter is the single byte E9, and the blank after it shows that the name
  // ends there. The JSON run below has the same locale and must still write the two UTF-8 bytes C3
  // A9.
  EXPECT_NE(table.out.find("    1  Caf\xe9 "), std::string::npos) << table.out;
  RunResult json = run({"--list", "--format=jsonl"}, latin1);
  EXPECT_NE(json.out.find("\"board_name\":\"Caf\xc3\xa9\""), std::string::npos) << json.out;
}

}  // namespace
}  // namespace cvx
