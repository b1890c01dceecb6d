#include "export/export_engine.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export/criteria.h"
#include "export/progress_window.h"
#include "export_fixture.h"
#include "files/in_file.h"
#include "platform/dos_names.h"
#include "platform/headless_host.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "shell/message_base.h"
#include "support/screen_probe.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::crlf;
using test::file_exists;
using test::list_dir;
using test::read_file;

using test::double_line;
using test::single_line;

class EngineTest : public test::ExportRunTest {
 protected:
  void SetUp() override {
    ExportRunTest::SetUp();
    criteria.output_name = out_dir / "OUT.TXT";
  }

  void select(std::initializer_list<int> boards) {
    for (int n : boards) criteria.selected_boards[n - 1] = 1;
  }
  std::string output(const char* name = "OUT.TXT") { return read_file(out_dir / name); }
};

// "number position/count" of every message in an output file, in order.
std::vector<std::string> messages_in(const std::string& file) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while ((at = file.find("Message : #", at)) != std::string::npos) {
    at += 11;
    std::size_t dash = file.find(" - ", at);
    std::size_t open = file.find(" (", dash);
    std::size_t of = file.find(" of ", open);
    std::size_t close = file.find(") ", of);
    found.push_back(file.substr(at, dash - at) + " " + file.substr(open + 2, of - open - 2) + "/" +
                    file.substr(of + 4, close - of - 4));
  }
  return found;
}

using Found = std::vector<std::string>;

TEST_F(EngineTest, SelectedBoardsGoToOneFileInBoardOrder) {
  base.name_board(1, "General Chat");
  base.name_board(2, "Sysop Corner");
  test::TestMessage m;
  m.number = 3;
  m.board = 2;
  m.from = "Lee Placeholder";
  m.to = "Sysop";
  m.subject = "Re: Welcome";
  m.date = "03-15-94";
  m.time = "20:03";
  m.prev = 1;
  m.blocks = {"\x01MSGID: 1:555/7 0a31bc02\rThanks for the \x1b[1mwelcome\x1b[0m!\r"};
  base.add_message(m);
  base.add_index(-1, 1);  // deleted
  add(1, 1);
  base.add_index(9, 3);  // board 3 is not selected
  add(2, 1);
  select({1, 2});
  ASSERT_EQ(run(), 0);
  std::string header1 = double_line + "Message : #1 - General Chat (1 of 2) \n   Date : 03-14-94 09:12\n" +
                        "   From : Pat Sample\n     To : All\nSubject : Hello\n" + single_line;
  std::string header2 = double_line + "Message : #2 - General Chat (2 of 2) \n   Date : 03-14-94 09:12\n" +
                        "   From : Pat Sample\n     To : All\nSubject : Hello\n" + single_line;
  std::string header3 = double_line + "Message : #3 - Sysop Corner (1 of 1) \n   Date : 03-15-94 20:03\n" +
                        "   From : Lee Placeholder\n     To : Sysop\nSubject : Re: Welcome\nReplies : #1 <-\n" +
                        single_line;
  EXPECT_EQ(output(),
            crlf(header1 + "Text of 1\n\n" + header2 + "Text of 2\n\n" + header3 + "Thanks for the welcome!\n\n"));
  // The last values shown stay in the window's rows.
  EXPECT_EQ(test::row_text(10, 26, 41), "Sysop Corner" + std::string(29, ' '));
  EXPECT_EQ(test::row_text(11, 26, 4), "2   ");
  EXPECT_EQ(test::row_text(13, 26, 17), "1 of 1           ") << "ten blanks after it";
  EXPECT_EQ(test::row_text(15, 26, static_cast<int>(criteria.output_name.size())), upper_ascii(criteria.output_name))
      << "the DOS name, in upper case";
  EXPECT_EQ(test::attr_at(26, 13), 7);
}

TEST_F(EngineTest, WithoutSelectedBoardsTheSingleFileIsEmptyAndNoBoardFileIsMade) {
  add(1, 1);
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(output(), "");
  criteria.multiple_files = true;
  test::close_test_base();
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(list_dir(out_dir.path), "OUT.TXT");
}

TEST_F(EngineTest, ABoardWithNoActiveMessagesIsSkipped) {
  add(1, 1);
  add(2, 2);
  base.active[0] = 0;
  select({1, 2});
  criteria.multiple_files = true;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(list_dir(out_dir.path), "OUT002.TXT");
  EXPECT_EQ(messages_in(output("OUT002.TXT")), (Found{"2 1/1"}));
}

TEST_F(EngineTest, OnlyAsManyLiveEntriesAsTheCountSaysAreConsidered) {
  for (int number : {5, 3, 4, 1, 2}) add(number, 1);
  base.active[0] = 2;
  select({1});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(messages_in(output()), (Found{"5 1/2", "3 2/2"}));
}

TEST_F(EngineTest, TheIndexIsReadAgainFromItsStartForEachBoard) {
  add(1, 2);
  add(2, 1);
  add(3, 2);
  add(4, 1);
  select({1, 2});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(messages_in(output()), (Found{"2 1/2", "4 2/2", "1 1/2", "3 2/2"}));
}

TEST_F(EngineTest, TheHeaderGivesTheNumberWritten) {
  add(1, 1);
  base.index_bytes[0] = 2;  // the index entry names 2 ...
  add(2, 1);
  base.header_bytes[187] = 42;  // ... whose header says 42
  add(3, 1);
  base.header_bytes[2 * 187] = 0;  // and 3, whose header says -32768
  base.header_bytes[2 * 187 + 1] = static_cast<char>(0x80);
  base.active[0] = 2;
  base.index_bytes.erase(3, 3);  // message 2's own entry
  select({1});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(messages_in(output()), (Found{"42 1/2", "-32768 2/2"}));
}

TEST_F(EngineTest, TheNumberRangeLeavesMessagesOutButPositionsCountOn) {
  for (int number = 1; number <= 5; ++number) add(number, 1);
  select({1});
  const struct {
    int16_t first, last;
    Found found;
  } cases[] = {
      {0, 0, {"1 1/5", "2 2/5", "3 3/5", "4 4/5", "5 5/5"}},
      {2, 3, {"2 2/5", "3 3/5"}},
      {4, 0, {"4 4/5", "5 5/5"}},
      {0, 1, {"1 1/5"}},
      {100, 50, {}},
  };
  for (const auto& c : cases) {
    criteria.first_number = c.first;
    criteria.last_number = c.last;
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(messages_in(output()), c.found) << c.first << ".." << c.last;
    EXPECT_EQ(test::row_text(13, 26, 6), "5 of 5");
    test::close_test_base();
  }
}

TEST_F(EngineTest, TextCriteriaMustAllHold) {
  add(1, 1, "All", "John Smith", "Hello there");
  add(2, 1, "Sysop", "JOHN SMITHERS", "re: hello");
  add(3, 1, "Sysop", "smit h", "Hello");
  add(4, 1, "sysop", "Smithy", "Goodbye");
  select({1});
  const struct {
    const char* to;
    const char* from;
    const char* subject;
    Found found;
  } cases[] = {
      {"", "SMITH", "", {"1 1/4", "2 2/4", "4 4/4"}},
      {"SYSOP", "SMITH", "", {"2 2/4", "4 4/4"}},
      {"SYSOP", "SMITH", "HELLO", {"2 2/4"}},
      {"", "", "HELLO", {"1 1/4", "2 2/4", "3 3/4"}},
      {"NOBODY", "", "", {}},
  };
  for (const auto& c : cases) {
    std::snprintf(criteria.to_pattern, sizeof criteria.to_pattern, "%s", c.to);
    std::snprintf(criteria.from_pattern, sizeof criteria.from_pattern, "%s", c.from);
    std::snprintf(criteria.subject_pattern, sizeof criteria.subject_pattern, "%s", c.subject);
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(messages_in(output()), c.found) << c.to << "/" << c.from << "/" << c.subject;
    test::close_test_base();
  }
}

TEST_F(EngineTest, FieldContainsIgnoresTheCaseOfAsciiLettersOnly) {
  const std::string long_pattern(72, 'Z');
  const struct {
    std::string field;
    int count;  // -1: the text's length
    const char* pattern;
    bool holds;
  } cases[] = {
      {"John Smith", -1, "SMITH", true},
      {"JOHN SMITHERS", -1, "SMITH", true},
      {"SMIT H", -1, "SMITH", false},
      {"Smith", 4, "SMITH", false},  // the count ends the text
      {std::string("Smi\0th", 6), -1, "SMITH", false},
      {std::string("ab\0cd", 5), -1, "AB", true},
      {"caf\x82", -1, "CAF\x82", true},
      {"caf\x82", -1, "CAF\x90", false},  // code page 437 letters must match exactly
      {"abc", -1, "ABCD", false},
      {std::string(72, 'x') + "y", 72, "XY", false},
      {std::string(72, 'z'), -1, long_pattern.c_str(), true},
  };
  for (const auto& c : cases) {
    int count = c.count < 0 ? static_cast<int>(c.field.size()) : c.count;
    EXPECT_EQ(field_contains(count, c.field.data(), c.pattern), c.holds) << c.field << " / " << c.pattern;
  }
}

TEST_F(EngineTest, BoardFileNamesCarryTheBoardNumber) {
  const struct {
    const char* output_name;
    int board;
    const char* name;
  } cases[] = {
      {"C:\\EXPORT\\ALLMAIL.TXT", 7, "C:\\EXPORT\\ALLMAI007.TXT"},
      {"OUT", 12, "OUT012"},
      {"\\MAIL\\A.B", 200, "\\MAIL\\A200.B"},
      {"MESSAGES.TXT", 5, "MESSAG005.TXT"},
      {"OUT.TEXT", 5, "OUT005.TEX"},
      {"  LEAD.TXT", 1, "LEAD001.TXT"},
      {"C:OUT.TXT", 33, "C:OUT033.TXT"},
      {"/tmp/a.b/file", 9, "/tmp/a.b/file009"},
      {"DIR.X/VERYLONGNAME.DATA.TXT", 2, "DIR.X/VERYLO002.TXT"},
      {"EXPORT\\", 4, "EXPORT\\004"},
      {"NAME.", 6, "NAME006."},
      // Code page 437 bytes are a character each.
      {"\x82\x82\x82\x82\x82\x82\x82.\x82\x82\x82\x82", 8,
       "\x82\x82\x82\x82\x82\x82"
       "008.\x82\x82\x82"},
      // A name given in UTF-8, with a character code page 437 lacks, is cut by its
      // characters, and what is left without one goes back to code page 437.
      {"ab€€€€.txt", 1, "ab€€€€001.txt"},
      {"x.t€xt", 1, "x001.t€x"},
      {"€€€€€€€€.€€€€€", 3, "€€€€€€003.€€€"},
      {"abcdeé€.txt", 2,
       "abcde\x82"
       "002.txt"},
      {"/srv/€/€té_de_plus.txt", 5, "/srv/€/€té_de005.txt"},
  };
  for (const auto& c : cases) {
    std::string name;
    make_board_file_name(c.output_name, c.board, &name);
    EXPECT_EQ(name, c.name) << c.output_name;
  }
  std::string long_dir = "/" + std::string(100, 'D') + "/";
  std::string name;
  make_board_file_name((long_dir + "ALLMAIL.TXT").c_str(), 3, &name);
  EXPECT_EQ(name, long_dir + "ALLMAI003.TXT") << "the directory is not cut on the host";
}

TEST_F(EngineTest, EachBoardGetsItsOwnFile) {
  base.name_board(2, "Sysop Corner");
  add(1, 1);
  add(2, 2);
  add(3, 1);
  add(4, 5, "Nobody");
  add(5, 7);
  select({1, 2, 5, 9});
  criteria.multiple_files = true;
  std::snprintf(criteria.to_pattern, sizeof criteria.to_pattern, "ALL");
  criteria.output_name = out_dir / "MESSAGES.TXT";
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(list_dir(out_dir.path), "MESSAG001.TXT MESSAG002.TXT MESSAG005.TXT");
  EXPECT_EQ(messages_in(output("MESSAG001.TXT")), (Found{"1 1/2", "3 2/2"}));
  EXPECT_EQ(messages_in(output("MESSAG002.TXT")), (Found{"2 1/1"}));
  EXPECT_EQ(output("MESSAG005.TXT"), "") << "a board whose messages all fail gives an empty file";
  std::string last_file = out_dir / "MESSAG005.TXT";
  EXPECT_EQ(test::row_text(15, 26, static_cast<int>(last_file.size())), upper_ascii(last_file));
}

struct ErrorCase {
  const char* name;
  void (*damage)(test::TestBase*);
  const char* box_text;
  Found stays_written;
};

TEST_F(EngineTest, ErrorsStopTheExportAndKeepWhatWasWritten) {
  const ErrorCase cases[] = {
      {"count above the live entries",
       [](test::TestBase* b) { b->active[0] = 3; },
       "Unexpected End Of MSGIDX File",
       {"1 1/3", "2 2/3"}},
      {"index entry 0",
       [](test::TestBase* b) {
         b->add_index(0, 1);
         ++b->active[0];
       },
       "Unexpected End Of MSGHDR File",
       {"1 1/3", "2 2/3"}},
      {"header past the end",
       [](test::TestBase* b) { b->header_bytes.resize(2 * 187 - 1); },
       "Unexpected End Of MSGHDR File",
       {"1 1/2"}},
      {"text cut short",
       [](test::TestBase* b) { b->text_bytes.resize(256 + 255); },
       "Unexpected End Of MSGTXT File",
       {"1 1/2", "2 2/2"}},
  };
  select({1});
  for (const auto& c : cases) {
    base = test::TestBase{};
    add(1, 1);
    add(2, 1);
    c.damage(&base);
    FreshPcTest::start_fresh();  // the criteria of the test stay
    EXPECT_EQ(run(), -1) << c.name;
    EXPECT_EQ(headless_transcript(), std::string("ERROR\n\n") + c.box_text + "\n") << c.name;
    std::string file = output();
    EXPECT_EQ(messages_in(file), c.stays_written) << c.name;
    test::close_test_base();
  }
  // The message cut short keeps its header block and nothing after it.
  std::string file = output();
  std::string tail = crlf(single_line);
  ASSERT_GE(file.size(), tail.size());
  EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
}

TEST_F(EngineTest, AShortMsgInfoStopsBeforeAnyFileIsMade) {
  add(1, 1);
  select({1});
  base.info_size = 405;
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(headless_transcript(), "ERROR\n\nUnable to read MSGINFO file\n");
  EXPECT_EQ(list_dir(out_dir.path), "");
}

TEST_F(EngineTest, AnOutputFileThatCannotBeCreatedIsAnError) {
  add(1, 1);
  select({1});
  test::ScopedEnv unmapped("CVX_DRIVE_Q", nullptr);
  for (bool multiple : {false, true}) {
    criteria.multiple_files = multiple;
    criteria.output_name = multiple ? out_dir / "MISSING/OUT.TXT" : "Q:\\OUT.TXT";
    FreshPcTest::start_fresh();  // the criteria of the test stay
    EXPECT_EQ(run(), -1) << multiple;
    EXPECT_EQ(headless_transcript(), "ERROR\n\nUnable To Create Output File\n") << multiple;
    test::close_test_base();
  }
}

TEST_F(EngineTest, AFailedWriteIsAnError) {
  add(1, 1);
  add(2, 1);
  select({1});
  criteria.output_name = "/dev/full";
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(headless_transcript(), "ERROR\n\nUnable To Write Output File\n");
}

TEST_F(EngineTest, AFailedWriteInTheMiddleOfABoardStopsTheExport) {
  // Messages of about 700 bytes, far more of them than one output buffer holds.
  int messages = static_cast<int>(3 * output_buffer_bytes / 700);
  for (int number = 1; number <= messages; ++number) {
    test::TestMessage m;
    m.number = number;
    m.blocks = {std::string(250, 'x') + "\r", std::string(250, 'y') + "\r"};
    base.add_message(m);
  }
  select({1});
  criteria.output_name = "/dev/full";
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(headless_transcript(), "ERROR\n\nUnable To Write Output File\n");
  std::string last = std::to_string(messages) + " of " + std::to_string(messages);
  EXPECT_NE(test::row_text(13, 26, static_cast<int>(last.size())), last) << "it stops before the last message";
}

TEST_F(EngineTest, EscBeforeTheFirstBoardExportsNothing) {
  add(1, 1);
  select({1});
  for (bool multiple : {true, false}) {
    criteria.multiple_files = multiple;
    push_key(key_esc);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(list_dir(out_dir.path), multiple ? "" : "OUT.TXT") << multiple;
    EXPECT_EQ(output(), multiple ? "<missing>" : "");
    EXPECT_EQ(peek_key(), 0);
    test::close_test_base();
  }
}

TEST_F(EngineTest, EscWithinABoardEndsItAfterTheMessageInHand) {
  for (int number = 1; number <= 5; ++number) add(number, 1);
  add(6, 2);
  select({1, 2});
  for (bool multiple : {false, true}) {
    criteria.multiple_files = multiple;
    criteria.output_name = out_dir / (multiple ? "BOARD.TXT" : "OUT.TXT");
    // The check before board 1 takes "a", those before its first two messages "b" and
    // "c"; the one before its third finds Esc, leaves it, and the check before board 2
    // takes it.
    push_keys("abc\x1b");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(messages_in(output(multiple ? "BOARD001.TXT" : "OUT.TXT")), (Found{"1 1/5", "2 2/5"})) << multiple;
    EXPECT_FALSE(file_exists(out_dir / "BOARD002.TXT"));
    EXPECT_EQ(peek_key(), 0);
    test::close_test_base();
  }
}

TEST_F(EngineTest, EscDuringTheLastBoardIsStillWaitingAfterwards) {
  for (int number = 1; number <= 400; ++number) add(number, 200);
  select({200});
  headless_type_key(key_esc, 1);  // arrives while board 200 is being exported
  EXPECT_EQ(run(), 0);
  std::size_t exported = messages_in(output()).size();
  EXPECT_GT(exported, 0u);
  EXPECT_LT(exported, 400u);
  EXPECT_EQ(peek_key(), key_esc);
}

// A damaged index of a gigabyte (a sparse file of zeros) holds nothing of board 1,
// whose count says 1: the keyboard is looked at between buffers of it, so Esc ends
// the board long before the end, and then the export, as Esc always does.
TEST_F(EngineTest, EscEndsABoardWhileAHugeDamagedIndexIsSearched) {
  add(1, 2);
  base.active[0] = 1;
  select({1, 2});
  base.open(dir);
  constexpr off_t gigabyte = off_t{1} << 30;
  ASSERT_EQ(::truncate((dir / "MSGIDX.BBS").c_str(), gigabyte), 0);
  headless_type_key(key_esc, 1);  // a tick after the start: some hundred buffers in
  EXPECT_EQ(export_messages(), 0);
  EXPECT_LT(in_tell(message_base().index_file), gigabyte / 16);
  EXPECT_EQ(output(), "") << "board 2 is not reached";
  EXPECT_EQ(peek_key(), 0) << "taken by the check between boards";
  EXPECT_EQ(headless_transcript(), "");
}

TEST_F(EngineTest, OtherKeysAreThrownAway) {
  for (int number = 1; number <= 3; ++number) add(number, 1);
  select({1});
  push_keys("xyz q");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages_in(output()), (Found{"1 1/3", "2 2/3", "3 3/3"}));
  EXPECT_EQ(peek_key(), 0);
}

TEST_F(EngineTest, WithoutMemoryForTheCopiesAndBuffersTheSameBytesAreWritten) {
  for (int number = 1; number <= 60; ++number) add(number, 1 + number % 2);
  select({1, 2});
  for (bool multiple : {false, true}) {
    criteria.multiple_files = multiple;
    criteria.output_name = out_dir / "OUT.TXT";
    unsigned before = allocations_made();
    ASSERT_EQ(run(), 0);
    unsigned allocations = allocations_made() - before;
    std::string expected = output(multiple ? "OUT001.TXT" : "OUT.TXT");
    test::close_test_base();
    // The copies of the base held in memory and the output buffers are only for speed.
    for (unsigned failing = 1; failing <= allocations; ++failing) {
      FreshPcTest::start_fresh();  // the criteria of the test stay
      criteria.output_name = out_dir / "LESS.TXT";
      fail_allocation_number(failing);
      EXPECT_EQ(run(), 0) << failing;
      fail_allocation_number(0);
      EXPECT_EQ(output(multiple ? "LESS001.TXT" : "LESS.TXT"), expected) << multiple << " " << failing;
      EXPECT_EQ(headless_transcript(), "") << failing;
      test::close_test_base();
    }
  }
}

// A BBS that goes on working while the export runs: after the export has looked at
// the keyboard this many times, `change` runs once.
class BusyBbs : public HeadlessHost {
 public:
  int looks_before_change = 0;
  std::function<void()> change;
  void keyboard_service() override {
    if (change && --looks_before_change == 0) std::exchange(change, nullptr)();
    HeadlessHost::keyboard_service();
  }
};

TEST_F(EngineTest, ALiveBaseGivesEachMessageAsItWasReadOrAnErrorBox) {
  BusyBbs bbs;
  set_host(&bbs);
  auto cut_after_first_message = [&](const std::vector<std::string>& names) {
    bbs.looks_before_change = 3;  // before the board, before message 1, before message 2
    bbs.change = [this, names] {
      for (const std::string& name : names) ASSERT_EQ(::truncate((dir / name).c_str(), 0), 0);
    };
  };

  // Many messages for the base's size: the header and text files are held in memory
  // from the start, and the export goes on from that copy.
  for (int number = 1; number <= 5; ++number) add(number, 1);
  select({1});
  ASSERT_EQ(run(), 0);
  std::string unchanged = output();
  test::close_test_base();
  cut_after_first_message({"MSGHDR.BBS", "MSGTXT.BBS"});
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(output(), unchanged);
  EXPECT_EQ(headless_transcript(), "");
  test::close_test_base();

  // Two messages in a header file of 100 records: not worth holding, so each header is
  // read from the file when its turn comes (these two lie too far apart to share a
  // buffer), and the second one is gone.
  base = test::TestBase{};
  add(50, 1);
  add(100, 1);
  cut_after_first_message({"MSGHDR.BBS"});
  EXPECT_EQ(run(), -1);
  EXPECT_EQ(messages_in(output()), (Found{"50 1/2"}));
  EXPECT_EQ(headless_transcript(), "ERROR\n\nUnexpected End Of MSGHDR File\n");
  set_host(nullptr);
}

TEST_F(EngineTest, BoardFilesMadeByOthersDuringTheExportAreNeverTakenForNew) {
  add(1, 1);
  add(2, 2);
  select({1, 2});
  criteria.multiple_files = true;
  criteria.output_name = out_dir / "OUT.TXT";
  BusyBbs bbs;
  set_host(&bbs);
  struct Case {
    const char* made;     // by another program, after board 1's file was made
    const char* written;  // where board 2 goes
    bool replaced;        // the other program's file is emptied and written
  } cases[] = {
      {"out002.txt", "OUT002.TXT", false},  // the directory was listed before it came
      {"OUT002.TXT", "OUT002.TXT", true},   // the very name: found when it is opened
  };
  for (const Case& c : cases) {
    test::TempDir fresh;
    criteria.output_name = fresh / "OUT.TXT";
    bbs.looks_before_change = 3;  // before board 1, before its message, before board 2
    std::string made = fresh / c.made;
    bbs.change = [made] { test::write_file(made, "theirs"); };
    EXPECT_EQ(run(), 0) << c.made;
    EXPECT_EQ(messages_in(read_file(fresh / c.written)), (Found{"2 1/1"})) << c.made;
    if (!c.replaced) {
      EXPECT_EQ(read_file(made), "theirs") << c.made;
    }
    test::close_test_base();
  }
  set_host(nullptr);
}

TEST_F(EngineTest, AProgressWindowWithoutMemoryStillGetsItsLabelsAndTheExportRuns) {
  add(1, 1);
  select({1});
  for (unsigned failing : {1u, 2u, 3u}) {  // the style, the window record, its saved cells
    FreshPcTest::start_fresh();            // the criteria of the test stay
    std::string before = test::screen_bytes();
    fail_allocation_number(failing);
    open_progress_window();
    fail_allocation_number(0);
    EXPECT_EQ(test::row_text(13, 9, 15), "Message Number:") << failing;
    EXPECT_EQ(run(), 0) << failing;
    EXPECT_EQ(messages_in(output()), (Found{"1 1/1"})) << failing;
    close_progress_window();
    if (failing == 1) {
      EXPECT_EQ(test::screen_bytes(), before) << "the area saved is put back";
    }
    test::close_test_base();
  }
}

TEST_F(EngineTest, TheProgressWindowShowsItsLabelsAndPutsTheScreenBack) {
  std::string before = test::screen_bytes();
  open_progress_window();
  EXPECT_EQ(test::row_text(10, 11, 13), "Message Area:");
  EXPECT_EQ(test::row_text(11, 10, 14), "Message Board:");
  EXPECT_EQ(test::row_text(13, 9, 15), "Message Number:");
  EXPECT_EQ(test::row_text(15, 12, 12), "Output File:");
  EXPECT_EQ(test::attr_at(11, 10), 15);
  std::size_t title = test::row_text(8, 6, 70).find(" Exporting Messages ");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(test::attr_at(6 + static_cast<int>(title), 8), 31);
  EXPECT_EQ(test::char_at(6, 8), 0xD5);
  EXPECT_EQ(test::char_at(75, 17), 0xBE);
  BoardRecord board{};
  board.name.count = 5;
  std::memcpy(board.name.chars, "Files", 5);
  show_progress_board(123, board);
  show_progress_position(17, 250);
  EXPECT_EQ(test::row_text(11, 26, 6), "123   ");
  EXPECT_EQ(test::row_text(10, 26, 40), "Files" + std::string(35, ' '));
  EXPECT_EQ(test::row_text(13, 26, 19), "17 of 250          ");
  EXPECT_EQ(test::attr_at(26, 13), 7);
  close_progress_window();
  EXPECT_EQ(test::screen_bytes(), before);
}

// The screen as it was, with the cells from (26, 15) on, in reading order, holding
// this text in light grey: put_text runs on into the next row.
std::string screen_with_value_at_output_row(const std::string& before, const std::string& text) {
  std::string expected = before;
  std::size_t first = (static_cast<std::size_t>(15 - 1) * 80 + (26 - 1)) * 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    expected[first + 2 * i] = text[i];
    expected[first + 2 * i + 1] = 7;
  }
  return expected;
}

TEST_F(EngineTest, AnOutputNameOfMoreThan79CharactersIsShownByItsEnd) {
  const std::string tail_of_76 = std::string(76 - 8, 'T') + "/ALL.TXT";
  std::string dot_runs;
  for (int i = 0; i < 900; ++i) dot_runs += "./";
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {std::string(79, 'N'), std::string(79, 'N')},  // as long as a DOS name could be: whole
      {"X" + std::string(3, 'N') + tail_of_76, "..." + tail_of_76},
      // Leading slashes and ./ runs make a long host name for a short path.
      {std::string(1000, '/') + dot_runs + tail_of_76, "..." + tail_of_76},
  };
  for (const auto& c : cases) {
    open_progress_window();
    std::string before = test::screen_bytes();
    show_progress_output(c.name.c_str());
    EXPECT_EQ(test::screen_bytes(), screen_with_value_at_output_row(before, c.shown)) << c.name.size();
    EXPECT_EQ(test::char_at(75, 17), 0xBE) << "the window's frame stays";
    close_progress_window();
  }
}

TEST_F(EngineTest, TheOutputNameIsShownInUpperCaseOneCellPerCharacter) {
  add(1, 1);
  select({1});
  const struct {
    std::string name;   // after the output directory
    std::string shown;  // after the output directory in upper case
  } cases[] = {
      {"all.txt", "ALL.TXT"},
      {"\x82t\x82.txt", "\x82T\x82.TXT"},      // code page 437 bytes
      {"€uro-été.txt", "?URO-\x82T\x82.TXT"},  // a character code page 437 lacks
  };
  for (const auto& c : cases) {
    criteria.output_name = out_dir / c.name;
    ASSERT_EQ(run(), 0) << c.name;
    std::string shown = upper_ascii(out_dir.path) + "/" + c.shown;
    EXPECT_EQ(test::row_text(15, 26, static_cast<int>(shown.size()) + 1), shown + " ") << c.name;
    test::close_test_base();
    FreshPcTest::start_fresh();  // the criteria of the test stay
  }
}

TEST_F(EngineTest, OnASmallScreenTheProgressWindowIsNotMadeAndNothingLandsOutside) {
  pc_set_text_mode(40, 12);
  std::string beyond(video_memory() + 40 * 12 * 2, video_memory() + video_memory_size);
  open_progress_window();
  show_progress_output("A VERY LONG OUTPUT FILE NAME THAT RUNS ON AND ON AND ON");
  close_progress_window();
  EXPECT_EQ(std::string(video_memory() + 40 * 12 * 2, video_memory() + video_memory_size), beyond);
  EXPECT_EQ(test::row_text(10, 11, 13), "Message Area:");
}

}  // namespace
}  // namespace cvx
