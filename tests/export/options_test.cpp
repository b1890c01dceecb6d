/*
 * Checks how the export's command line turns into an ExportCriteria. The tests first take the
 * pieces by themselves: board lists, 16-bit decimal numbers and option prefixes. They then run
 * whole argument lists through parse_export_arguments(), where an option waits for its value and a
 * later argument fills it. Most of those share the fixture's criteria through parse(), while tests
 * with a table of cases use a fresh record for each row.
 */
#include "export/export_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "export/criteria.h"
#include "platform/headless_host.h"
#include "support/fresh_pc.h"

namespace cvx {
namespace {

class OptionsTest : public test::FreshPcTest {
 protected:
  ExportCriteria criteria{};
  // The arguments start at index 0, with no program name before them. Results gather in the
  // fixture's criteria, so a second call within a test starts from what the first one left.
  int parse(const std::vector<const char*>& args) {
    return parse_export_arguments(static_cast<int>(args.size()), args.data(), &criteria);
  }
};

// Turns the flags back into board numbers for comparison: slot n - 1 stands for board n, so a flag
// in slot 0 gives 1.
std::vector<int> selected(const uint8_t* boards) {
  std::vector<int> numbers;
  for (int n = 1; n <= board_count; ++n) {
    if (boards[n - 1]) numbers.push_back(n);
  }
  return numbers;
}

std::vector<int> all_boards() {
  std::vector<int> numbers;
  for (int n = 1; n <= board_count; ++n) numbers.push_back(n);
  return numbers;
}

struct BoardListCase {
  const char* list;
  std::vector<int> boards;
};

TEST_F(OptionsTest, BoardListsSelectBoardsOneToTwoHundred) {
  const BoardListCase cases[] = {
      {"1;2;300;*", all_boards()},
      {"5*", {5}},       // the star is only the separator after the number
      {"3,,7", {3, 7}},  // a doubled separator is passed one character at a time
      {"010", {8}},      // octal
      {"0x0A", {10}},    // hexadecimal
      {"0X1f", {31}},
      {"08", {}},      // the octal reading ends before the 8, at 0
      {"65537", {1}},  // low 16 bits
      {"-65535", {1}},
      {"7", {7}},  // ends at the end of the value
      {"200;201;0;-1", {200}},
      {" 12", {12}},  // leading blanks
      {"1 2\t3", {1, 2, 3}},
      {"abc12", {12}},  // no number: one character on
      {"0x", {}},
      {"0b101", {101}},  // no binary: 0, the b as separator, then 101
      {"0B11", {11}},
      {"", {}},
      {";;", {}},
      // Read into a 32-bit long: beyond it the reading saturates, so 2^32 + 1 does not
      // wrap round to board 1, and neither does -2^32 - 65535.
      {"4294967297", {}},
      {"-4295032831", {}},
      {"2147549185", {}},  // 0x80010001 saturates to 0x7FFFFFFF: low bits 0xFFFF
  };
  for (const auto& c : cases) {
    // Cleared for each case, since a list adds to the boards already selected and never starts
    // over.
    uint8_t boards[board_count] = {};
    apply_board_list(c.list, boards);
    EXPECT_EQ(selected(boards), c.boards) << "list \"" << c.list << "\"";
  }
}

TEST_F(OptionsTest, BoardListsAddUp) {
  uint8_t boards[board_count] = {};
  apply_board_list("3", boards);
  apply_board_list("9;4", boards);
  EXPECT_EQ(selected(boards), (std::vector<int>{3, 4, 9}));
}

// Unlike the board lists, these numbers are read as decimal whatever their prefix: "010" is 10,
// and "0x10" ends at the x with 0. They also wrap and do not saturate: 70000 - 65536 is 4464,
// -99999 + 131072 is 31073, and the thirty-digit number gives its true low bits, 0x0AD2 or 2770.
TEST_F(OptionsTest, DecimalNumbersKeepTheirLowSixteenBits) {
  const struct {
    const char* text;
    int16_t value;
  } cases[] = {
      {"0", 0},          {"abc", 0},   {"", 0},          {"-", 0},          {"70000", 4464},
      {"  -5", -5},      {"+12x", 12}, {"32767", 32767}, {"32768", -32768}, {"65535", -1},
      {"-99999", 31073}, {"0x10", 0},  {"010", 10},      {"\t 42", 42},     {"123456789012345678901234567890", 2770},
  };
  for (const auto& c : cases) EXPECT_EQ(read_decimal16(c.text), c.value) << "\"" << c.text << "\"";
}

TEST_F(OptionsTest, OptionPrefixesDecideInTableOrder) {
  struct Case {
    const char* argument;
    PendingOption next;  // starting from OUT waiting, so "unchanged" shows
    bool kludges, multiple, threads;
  };
  using P = PendingOption;
  // Two letters are needed where options share the first one: "-FI" and "-FR" differ, and "-F" or
  // "-T" alone matches nothing and leaves OUT waiting. Letters after the deciding prefix do not
  // count, so "-Fix" is FIRST, and neither does case. The flags -K, -M and -TH set their field and
  // leave the waiting option as it was.
  const Case cases[] = {
      {"-B", P::boards, false, false, false},    {"-boards", P::boards, false, false, false},
      {"-B5", P::boards, false, false, false},   {"-FI", P::first, false, false, false},
      {"-first", P::first, false, false, false}, {"-Fix", P::first, false, false, false},
      {"-FR", P::from, false, false, false},     {"-from", P::from, false, false, false},
      {"-F", P::out, false, false, false},       {"-K", P::out, true, false, false},
      {"-kludge", P::out, true, false, false},   {"-L", P::last, false, false, false},
      {"-last", P::last, false, false, false},   {"-M", P::out, false, true, false},
      {"-multiple", P::out, false, true, false}, {"-O", P::out, false, false, false},
      {"-OUTPUT", P::out, false, false, false},  {"-S", P::subject, false, false, false},
      {"-sub", P::subject, false, false, false}, {"-TH", P::out, false, false, true},
      {"-threads", P::out, false, false, true},  {"-TO", P::to, false, false, false},
      {"-to", P::to, false, false, false},       {"-T", P::out, false, false, false},
      {"-U", P::user, false, false, false},      {"-user", P::user, false, false, false},
      {"-", P::out, false, false, false},        {"-X", P::out, false, false, false},
      {"--B", P::out, false, false, false},      {"-\x82", P::out, false, false, false},
  };
  for (const auto& c : cases) {
    // A new record for each row, or the flag set by "-K" would still be on in the rows after it.
    ExportCriteria fresh{};
    EXPECT_EQ(apply_option(c.argument, P::out, &fresh), c.next) << c.argument;
    EXPECT_EQ(fresh.include_kludges, c.kludges) << c.argument;
    EXPECT_EQ(fresh.multiple_files, c.multiple) << c.argument;
    EXPECT_EQ(fresh.group_threads, c.threads) << c.argument;
  }
}

TEST_F(OptionsTest, ValuesGoToTheOptionWaitingForThem) {
  // The flag "-K" stands between "-O" and its value on purpose: it takes no value itself, so
  // "result.txt" still goes to OUT. "70000" shows that LAST is cut to 16 bits as well, giving
  // 4464.
  ASSERT_EQ(parse({"-O", "-K", "result.txt", "-FROM", "john.smith", "-to", "Sysop", "-S", "re: hi", "-USER", "pat",
                   "-FIRST", "12", "-LAST", "70000", "-M", "-TH"}),
            0);
  EXPECT_EQ(criteria.output_name, "result.txt") << "a host name keeps its spelling";
  EXPECT_TRUE(criteria.include_kludges);
  EXPECT_STREQ(criteria.from_pattern, "JOHN.SMITH");
  EXPECT_STREQ(criteria.to_pattern, "SYSOP");
  EXPECT_STREQ(criteria.subject_pattern, "RE: HI");
  EXPECT_STREQ(criteria.user_name, "PAT");
  EXPECT_EQ(criteria.first_number, 12);
  EXPECT_EQ(criteria.last_number, 4464);
  EXPECT_TRUE(criteria.multiple_files);
  EXPECT_TRUE(criteria.group_threads);
}

TEST_F(OptionsTest, LaterValuesReplaceEarlierOnesAndBoardsAddUp) {
  // The second FIRST value is no number and reads as 0, which still replaces the 5. The two board
  // lists are the exception to replacement and are merged.
  ASSERT_EQ(parse({"-O", "a.txt", "-B", "1", "-O", "b.txt", "-B", "2", "-FIRST", "5", "-FIRST", "abc"}), 0);
  EXPECT_EQ(criteria.output_name, "b.txt");
  EXPECT_EQ(selected(criteria.selected_boards), (std::vector<int>{1, 2}));
  EXPECT_EQ(criteria.first_number, 0);
}

TEST_F(OptionsTest, OnlyAsciiLettersAreUpperCasedAndTheOutputNameKeepsItsSpelling) {
  // Bytes 0x81 and 0x82 lie outside ASCII and must come through unchanged between the upper-cased
  // letters. A hex escape runs on for as long as hex digits follow, so the blank and the "l" after
  // them also end the escapes.
  ASSERT_EQ(parse({"-FROM", "caf\x82 m\x81ller", "-OUT", "c:\\export\\mail.txt"}), 0);
  EXPECT_STREQ(criteria.from_pattern, "CAF\x82 M\x81LLER");
  EXPECT_EQ(criteria.output_name, "c:\\export\\mail.txt");
}

TEST_F(OptionsTest, AValueThatBeginsWithADashIsAnOption) {
  ASSERT_EQ(parse({"-LAST", "-5"}), 0);
  EXPECT_EQ(criteria.last_number, 0);
  // "-5" is taken for an unknown option and passed over without an error, and LAST goes on
  // waiting, so the 7 after it is still its value.
  ASSERT_EQ(parse({"-LAST", "-5", "7"}), 0);
  EXPECT_EQ(criteria.last_number, 7);
}

TEST_F(OptionsTest, AValueWithNoOptionWaitingStopsTheReading) {
  // Each list reaches a value while no option waits: "-T" is no option, "/B" has no dash, "b.txt"
  // comes after OUT already got its value, an empty argument counts as a value, and "-K" takes
  // none.
  const std::vector<std::vector<const char*>> cases = {
      {"-T", "x", "-O", "out.txt"},
      {"/B", "1", "-O", "out.txt"},
      {"-O", "a.txt", "b.txt", "-O", "out.txt"},
      {"", "-O", "out.txt"},
      {"-K", "kludges"},
  };
  for (const auto& args : cases) {
    ExportCriteria fresh{};
    EXPECT_EQ(parse_export_arguments(static_cast<int>(args.size()), args.data(), &fresh), -1) << args[0];
    // Compared with the later name and not with an empty one, because the third list gives "a.txt"
    // before the reading stops.
    EXPECT_NE(fresh.output_name, "out.txt") << "the rest is not looked at";
  }
}

// What the warnings read: each argument with what the parse made of it.
TEST_F(OptionsTest, EachArgumentIsToldWithWhatItWasTakenFor) {
  // Unknown options and flags come between an option and its value here: "-X" and "-k" leave
  // BOARDS waiting for "1;2". After "-LAST", "-5" is no option, and "-fi" then takes the place of
  // the waiting LAST, so last_number stays 0 and the 7 goes to FIRST.
  std::vector<const char*> args = {"-B", "-X", "-k", "1;2", "-LAST", "-5", "-fi", "7", "-", "-OUTPUT", "a.txt"};
  std::vector<ParsedArgument> parsed;
  ASSERT_EQ(parse_export_arguments(static_cast<int>(args.size()), args.data(), &criteria, nullptr, &parsed), 0);
  using R = ArgumentRole;
  using P = PendingOption;
  struct Expected {
    ArgumentRole role;
    PendingOption option;
  } expected[] = {{R::value_option, P::boards}, {R::no_option, P::none},    {R::flag_option, P::none},
                  {R::value, P::boards},        {R::value_option, P::last}, {R::no_option, P::none},
                  {R::value_option, P::first},  {R::value, P::first},       {R::no_option, P::none},
                  {R::value_option, P::out},    {R::value, P::out}};
  // Must stop the test on a mismatch, since the loop below indexes parsed by the positions of
  // args.
  ASSERT_EQ(parsed.size(), args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    EXPECT_EQ(parsed[i].text, args[i]);
    EXPECT_EQ(parsed[i].role, expected[i].role) << args[i];
    EXPECT_EQ(parsed[i].option, expected[i].option) << args[i];
  }
  EXPECT_EQ(criteria.first_number, 7);
  EXPECT_EQ(criteria.last_number, 0);
}

TEST_F(OptionsTest, TheBoardListIsTheNextArgumentNotTheRestOfTheOption) {
  // The 5 belongs to the option's own spelling and is ignored; board 3 comes from the argument
  // that follows.
  ASSERT_EQ(parse({"-B5", "3"}), 0);
  EXPECT_EQ(selected(criteria.selected_boards), (std::vector<int>{3}));
}

TEST_F(OptionsTest, AnOptionStillWaitingAtTheEndIsDropped) {
  // The missing value is no error: the parse still returns 0, and what was read before it stands.
  ASSERT_EQ(parse({"-B", "4", "-O"}), 0);
  EXPECT_TRUE(criteria.output_name.empty());
  EXPECT_EQ(selected(criteria.selected_boards), (std::vector<int>{4}));
}

TEST_F(OptionsTest, LongValuesAreCutToTheirFieldsButTheOutputNameIsNot) {
  // 150 characters exceed both field lengths, 39 for the names and 79 for the subject. The path
  // has 5 + 300 + 4 = 309 characters and must arrive whole.
  std::string long_text(150, 'a');
  std::string long_name = "/tmp/" + std::string(300, 'n') + ".txt";
  ASSERT_EQ(parse({"-FROM", long_text.c_str(), "-TO", long_text.c_str(), "-USER", long_text.c_str(), "-SUBJECT",
                   long_text.c_str(), "-OUT", long_name.c_str()}),
            0);
  EXPECT_EQ(std::string(criteria.from_pattern), std::string(39, 'A'));
  EXPECT_EQ(std::string(criteria.to_pattern), std::string(39, 'A'));
  EXPECT_EQ(std::string(criteria.user_name), std::string(39, 'A'));
  EXPECT_EQ(std::string(criteria.subject_pattern), std::string(79, 'A'));
  EXPECT_EQ(criteria.output_name, long_name);
}

TEST_F(OptionsTest, TheProgramWideRecordStartsEmpty) {
  // A reference to the shared record, not a copy, so the reset below shows through it.
  ExportCriteria& c = export_criteria();
  c.output_name = "X";
  c.selected_boards[3] = 1;
  c.include_kludges = true;
  reset_export_criteria();
  EXPECT_TRUE(c.output_name.empty());
  EXPECT_TRUE(selected(c.selected_boards).empty());
  EXPECT_FALSE(c.include_kludges);
  EXPECT_EQ(c.first_number, 0);
  EXPECT_STREQ(c.from_pattern, "");
}

}  // namespace
}  // namespace cvx
