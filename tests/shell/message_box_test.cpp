/*
 * Shows message boxes on the simulated screen and checks their geometry, waiting, clean-up and the
 * text handed to the operator; field alignment and the title screen are tested too. A box has
 * vanished by the time show_message_box returns, so the fixture's host copies the screen at every
 * keyboard service and tests examine the last copy. A hook on the timer port notes when the
 * opening animation ends, which gives the starting point for measuring waits. Text must reach the
 * operator even when no box can be drawn.
 */
#include "shell/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "platform/keyboard.h"
#include "platform/pc.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "shell/texts.h"
#include "support/fresh_pc.h"
#include "support/screen_probe.h"

namespace cvx {
namespace {

using test::attr_at;
using test::char_at;
using test::row_text;
using test::screen_bytes;

// The headless host, also keeping the screen as it was at the last keyboard service:
// a box looks at the keyboard for the last time just before it closes.
struct WatchingHost : HeadlessHost {
  // The base class does its work first, then the picture is taken. Each call replaces the one
  // before, so after a box closes the last picture is left.
  void keyboard_service() override {
    HeadlessHost::keyboard_service();
    last_seen = screen_bytes();
  }
  std::string last_seen;
};

// Converts a position counted from 1 into an offset in a saved screen. With 80 columns, cell (20,
// 11) is at (10 * 80 + 19) * 2 = 1638. The width is the current one, so the mode must not have
// changed since the picture was taken.
uint8_t seen_char(const std::string& screen, int c, int r) {
  return static_cast<uint8_t>(screen[static_cast<std::size_t>(((r - 1) * screen_columns() + c - 1) * 2)]);
}
uint8_t seen_attr(const std::string& screen, int c, int r) {
  return static_cast<uint8_t>(screen[static_cast<std::size_t>(((r - 1) * screen_columns() + c - 1) * 2 + 1)]);
}
std::string seen_text(const std::string& screen, int c, int r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(seen_char(screen, c + i, r));
  return s;
}

// Attributes stay within 0x20 to 0x2F, so an attribute of 8 on the screen can come just from a
// shadow.
void fill_pattern() {
  for (int r = 1; r <= screen_rows(); ++r)
    for (int c = 1; c <= screen_columns(); ++c)
      fill_run(c, r, static_cast<Attribute>(0x20 | ((c + r) & 0x0F)), 1, static_cast<uint8_t>(0x21 + (c * 7 + r) % 90));
}

class MessageBoxTest : public test::FreshPcTest {
 protected:
  // The watcher takes over after the base class has set up the machine. Writing 0x36 to the timer
  // command port puts the timer back in square mode, which marks the end of the animation.
  void SetUp() override {
    FreshPcTest::SetUp();
    set_host(&watcher);
    headless_on_port_write([this](uint16_t p, uint8_t v) {
      if (p == port::timer_command && v == 0x36) opened_at_tick = headless_ticks_run();
    });
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture and must not outlive it.
    headless_on_port_write(nullptr);
    FreshPcTest::TearDown();
  }
  WatchingHost watcher;
  uint32_t opened_at_tick = 0;  // when the animation ended
};

// The empty first and last lines become blank rows above and below the text.
const char* const success_lines[] = {"", "Message Export Successful.  Exiting...", ""};

// The text has 38 characters; a blank and a frame cell on each side make 42 columns, and three
// lines with the frame make 5 rows. Centred on 80 x 25, the box starts at column (80 - 42) / 2 + 1
// = 20 and row (25 - 5) / 2 + 1 = 11.
TEST_F(MessageBoxTest, SuccessBoxGeometry) {
  fill_pattern();
  show_message_box(1, 15, 3, success_lines, 0, OperatorTextKind::notice);
  const std::string& box = watcher.last_seen;
  // 42 x 5 at column 20, row 11: (20, 11)-(61, 15).
  EXPECT_EQ(seen_char(box, 20, 11), 0xD5);
  EXPECT_EQ(seen_char(box, 61, 11), 0xB8);
  EXPECT_EQ(seen_char(box, 20, 15), 0xD4);
  EXPECT_EQ(seen_char(box, 61, 15), 0xBE);
  EXPECT_EQ(seen_attr(box, 20, 11), 1);
  EXPECT_EQ(seen_text(box, 21, 11, 40), std::string(40, '\xCD'));  // no title in the frame
  EXPECT_EQ(seen_text(box, 21, 12, 40), std::string(40, ' '));
  EXPECT_EQ(seen_text(box, 21, 13, 40), " Message Export Successful.  Exiting... ");
  for (int c = 21; c <= 60; ++c) EXPECT_EQ(seen_attr(box, c, 13), 15);
  EXPECT_EQ(seen_text(box, 21, 14, 40), std::string(40, ' '));
  // The shadow: columns 62 and 63 from row 12 to 16, and row 16 from column 22.
  for (int r = 12; r <= 16; ++r) {
    EXPECT_EQ(seen_attr(box, 62, r), 8);
    EXPECT_EQ(seen_attr(box, 63, r), 8);
    EXPECT_NE(seen_attr(box, 64, r), 8);
  }
  // The shadow begins one row below the top edge and two columns in from the left one, so these
  // two neighbouring cells stay unchanged.
  EXPECT_NE(seen_attr(box, 62, 11), 8);
  for (int c = 22; c <= 63; ++c) EXPECT_EQ(seen_attr(box, c, 16), 8);
  EXPECT_NE(seen_attr(box, 21, 16), 8);
}

// The longest line sets the width, and every shorter line is then centred within those 70 columns
// by itself. An odd remainder is rounded down: 53 characters leave 17, so the line starts at 4 + 2
// + 8 = 14.
TEST_F(MessageBoxTest, HelpBoxGeometryAndLinesCentredEachOnItsOwn) {
  show_message_box(1, 15, general_help_count, general_help_lines, 0, OperatorTextKind::help);
  const std::string& box = watcher.last_seen;
  // 74 x 19 at column 4, row 4: (4, 4)-(77, 22).
  EXPECT_EQ(seen_char(box, 4, 4), 0xD5);
  EXPECT_EQ(seen_char(box, 77, 22), 0xBE);
  EXPECT_EQ(seen_char(box, 4, 22), 0xD4);
  EXPECT_EQ(seen_char(box, 77, 4), 0xB8);
  // A 46-character line starts at 4 + 2 + (70 - 46) / 2.
  EXPECT_EQ(seen_text(box, 18, 5, 46), "CVX - Corvane Message Tools - Help Information");
  EXPECT_EQ(seen_char(box, 17, 5), ' ');
  EXPECT_EQ(seen_text(box, 14, 7, 53), "Enter CVX <cmd>, where <cmd> is one of the following:");
  EXPECT_EQ(seen_text(box, 16, 9, 49), "EXPORT - Export selected messages to text file(s)");
}

TEST_F(MessageBoxTest, ScreenAndCursorAfterABoxAreExactlyAsBefore) {
  fill_pattern();
  set_cursor_shape(0x0607);
  move_cursor(41, 13);
  std::string before = screen_bytes();
  show_message_box(1, 15, notice1_count, notice1_lines, -5, OperatorTextKind::notice);
  // Proves that a box was really on the screen; without it the comparisons below would also pass
  // if nothing had been drawn.
  EXPECT_NE(watcher.last_seen, before);
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(get_cursor_col(), 41);
  EXPECT_EQ(get_cursor_row(), 13);
  EXPECT_EQ(get_cursor_shape(), 0x0607);
}

// A negative wait ends at a key or after that many seconds. A positive wait lasts its full time
// and then needs a key, but one typed meanwhile will do. Zero closes at once. The PC timer ticks
// about 18.2 times a second, so 5 seconds are 91 ticks and 2 seconds are 36.
TEST_F(MessageBoxTest, WaitsAndKeys) {
  struct Typed {
    uint32_t after_ticks;
    int keys;
  };
  struct Case {
    const char* name;
    int wait;
    std::vector<Typed> typed;
    uint32_t ticks_up;  // from the end of the animation to the box's close
  };
  const uint16_t key = 0x1E61;  // 'a'
  const Case cases[] = {
      {"-5, no key", -5, {}, 91},
      {"-5, a key after one second", -5, {{18, 1}}, 18},
      {"-5, a key already waiting", -5, {{0, 1}}, 0},
      {"-10, no key", -10, {}, 182},
      {"2, keys during the wait", 2, {{5, 2}, {20, 1}}, 36},
      {"2, a key after the wait", 2, {{60, 1}}, 60},
      {"0, keys waiting", 0, {{0, 3}}, 0},
      {"0, no key", 0, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    headless_reset();
    for (const Typed& t : k.typed)
      for (int i = 0; i < t.keys; ++i) headless_type_key(key, t.after_ticks);
    show_message_box(1, 15, 3, success_lines, k.wait, OperatorTextKind::notice);
    // Counted from the end of the animation, so the time spent opening is left out. The lower
    // bound adds one to this side rather than subtracting from the other, where an unsigned zero
    // would wrap.
    uint32_t up = headless_ticks_run() - opened_at_tick;
    // The key that ends a box lands within the tick it was typed in.
    EXPECT_GE(up + 1, k.ticks_up);
    EXPECT_LE(up, k.ticks_up);
    EXPECT_EQ(peek_key(), 0) << "every key typed during the box is thrown away";
    // Shows that the keys planned by the case have all arrived, so the empty buffer above means
    // they were discarded and not still on their way.
    EXPECT_EQ(headless_keys_still_to_come(), 0u);
  }
}

// Trailing blanks are dropped, a line of blanks becomes an empty line, and code page 437
// characters come out as their Unicode equivalents.
TEST_F(MessageBoxTest, LinesGoToTheTranscriptAsPlainText) {
  const char* const lines[] = {"FILE ERROR", "", "Box \xCD\xCD drawing  ", "   "};
  show_message_box(1, 15, 4, lines, 0, OperatorTextKind::notice);
  EXPECT_EQ(headless_transcript(), "FILE ERROR\n\nBox \u2550\u2550 drawing\n\n");
}

// The frame and margins add four columns and two rows, so 77 characters or 24 lines are just too
// many for 80 x 25.
TEST_F(MessageBoxTest, BoxTooBigForTheScreenIsNotDrawnButStillWaits) {
  const std::string wide(77, 'w');  // 81 columns with the frame
  const char* const too_wide[] = {wide.c_str()};
  std::vector<const char*> too_high(24, "x");  // 26 rows with the frame
  std::string high_transcript;
  for (int i = 0; i < 24; ++i) high_transcript += "x\n";
  struct Case {
    const char* name;
    int count;
    const char* const* lines;
    std::string transcript;
  };
  const Case cases[] = {{"too wide", 1, too_wide, wide + "\n"}, {"too high", 24, too_high.data(), high_transcript}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    headless_reset();
    fill_pattern();
    std::string before = screen_bytes();
    uint32_t start = headless_ticks_run();
    headless_type_key(0x1E61, 0);
    // The first key falls within the 36 ticks of the wait and must not shorten it. This one is due
    // after the wait.
    headless_type_key(0x1E61, 40);
    show_message_box(1, 15, k.count, k.lines, 2, OperatorTextKind::notice);
    // The last picture equals the background, so nothing was drawn even for a moment.
    EXPECT_EQ(watcher.last_seen, before);
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_GE(headless_ticks_run() - start, 36u);
    EXPECT_EQ(peek_key(), 0);
    EXPECT_EQ(headless_transcript(), k.transcript);
  }

  // The widest box that fits: 76 characters make 80 columns.
  headless_reset();
  const std::string fits(76, 'f');
  const char* const widest[] = {fits.c_str()};
  show_message_box(1, 15, 1, widest, 0, OperatorTextKind::notice);
  EXPECT_EQ(seen_char(watcher.last_seen, 1, 12), 0xD5);
  EXPECT_EQ(seen_text(watcher.last_seen, 3, 13, 76), fits);
}

// Each of the three allocations fails in turn. The waiting key ends the five-second wait early.
// There is no reset between rounds, so the transcript collects the same text three times.
TEST_F(MessageBoxTest, NoMemoryShowsNothingYetTellsTheHostAndWaits) {
  fill_pattern();
  std::string before = screen_bytes();
  for (unsigned n : {1u, 2u, 3u}) {  // the style, the window record, its saved cells
    SCOPED_TRACE(::testing::Message() << "allocation " << n);
    headless_type_key(0x1E61, 0);
    fail_allocation_number(n);
    show_message_box(1, 15, 3, success_lines, -5, OperatorTextKind::notice);
    EXPECT_EQ(watcher.last_seen, before);
    EXPECT_EQ(screen_bytes(), before);
    EXPECT_EQ(peek_key(), 0);
  }
  const std::string one = "\nMessage Export Successful.  Exiting...\n\n";
  EXPECT_EQ(headless_transcript(), one + one + one);
}

// Each of the program's boxes tells the operator text service what it is, and for an
// error the line standard error would get, whether the screen could show it or not.
TEST_F(MessageBoxTest, EachBoxTellsTheOperatorWhatKindItIs) {
  // Lines are copied into strings, so the record stays readable after the box function and its
  // arrays are gone.
  struct Told {
    OperatorTextKind kind;
    std::vector<std::string> lines;
    std::string error_line;  // "-" for none
  };
  struct RecordingHost : HeadlessHost {
    void operator_text(const OperatorText& text) override {
      told.push_back({text.kind, std::vector<std::string>(text.lines, text.lines + text.count),
                      text.error_line ? text.error_line : "-"});
    }
    std::vector<Told> told;
  };
  // The path has 94 characters, well over the 76 that fit in a box, so this error reaches the
  // operator through the text service and not the screen.
  const std::string long_path = "C:\\" + std::string(80, 'D') + "\\MSGHDR.BBS";
  struct Case {
    const char* name;
    // Lambdas without captures convert to this pointer type, so the path is passed as an argument.
    void (*show)(const std::string& path);
    std::string path;
    OperatorTextKind kind;
    std::vector<std::string> lines;
    std::string error_line;
  };
  const Case cases[] = {
      {"error",
       [](const std::string&) { show_error_box("Unable To Read Configuration", "what failed"); },
       "",
       OperatorTextKind::error,
       {"ERROR", "", "Unable To Read Configuration"},
       "what failed"},
      {"file error",
       [](const std::string& path) { show_file_error_box(path, "cannot open " + path); },
       "C:\\BBS\\CONFIG.CV",
       OperatorTextKind::error,
       {"FILE ERROR", "", "Unable To Open File", "", "C:\\BBS\\CONFIG.CV"},
       "cannot open C:\\BBS\\CONFIG.CV"},
      {"file error too wide to draw",
       [](const std::string& path) { show_file_error_box(path, "cannot open " + path); },
       long_path,
       OperatorTextKind::error,
       {"FILE ERROR", "", "Unable To Open File", "", long_path},
       "cannot open " + long_path},
      {"help", [](const std::string&) { show_help_box(general_help_count, general_help_lines); }, "",
       OperatorTextKind::help, std::vector<std::string>(general_help_lines, general_help_lines + general_help_count),
       "-"},
      {"notice",
       [](const std::string&) { show_message_box(1, 15, 3, success_lines, 0, OperatorTextKind::notice); },
       "",
       OperatorTextKind::notice,
       {"", "Message Export Successful.  Exiting...", ""},
       "-"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    headless_reset();
    RecordingHost recorder;
    set_host(&recorder);
    k.show(k.path);
    // The recorder lives for one turn of the loop, so the host is switched back before it is
    // destroyed.
    set_host(&watcher);
    // One box must give exactly one report; stopping here also protects the access to the first
    // element.
    ASSERT_EQ(recorder.told.size(), 1u);
    const Told& told = recorder.told[0];
    EXPECT_EQ(told.kind, k.kind);
    EXPECT_EQ(told.lines, k.lines);
    EXPECT_EQ(told.error_line, k.error_line);
  }
}

// Mode 0 blanks the field and ends it with a NUL. Modes 1 to 3 place text left, right or centred
// and write just its characters, leaving the cells around it alone. Text that is too long loses
// its end in mode 1 and its beginning in mode 2. In mode 3 the cells before a short text are width
// / 2 minus half its length rounded up: "abc" in 10 gives 5 - 2 = 3, and in 9 gives 4 - 2 = 2.
TEST_F(MessageBoxTest, AlignField) {
  struct Case {
    int width;
    const char* text;
    int mode;
    const char* field;  // after the call, starting from 12 '#' and a NUL
    int code;
  };
  const Case cases[] = {
      {10, "ignored", 0, "          ", 0},
      {10, "abc", 1,
       "abc#######"
       "##",
       0},
      {10, "abcdefghijklmnop", 1,
       "abcdefghij"
       "##",
       0},  // exactly w, the rest untouched
      {10, "abc", 2,
       "#######abc"
       "##",
       0},
      {10,
       "a\x82"
       "c",
       2,
       "#########a"
       "##",
       0},  // counting stops at code 128 and up
      {10, "abcdefghijklmnop", 2,
       "ghijklmnop"
       "##",
       0},
      {10, "abcd", 3,
       "###abcd###"
       "##",
       0},
      {10, "ABCDEFGHIJKLMNOPQRST", 3,
       "IJKLMNOPQR"
       "##",
       0},  // characters 9 to 18
      {10,
       "abc\xB0"
       "def",
       3,
       "###abc####"
       "##",
       0},
      {9, "abc", 3,
       "##abc####"
       "###",
       0},
      {1, "x", 3, "############", 0},  // would fall on position 0
      {10, "abc", 4, "############", -1},
      {10, "abc", -1, "############", -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << k.mode << " width " << k.width << " text " << k.text);
    char field[13];
    std::string(12, '#').copy(field, 12);
    // The copy above adds no terminator.
    field[12] = '\0';
    EXPECT_EQ(align_field(field, k.width, k.text, k.mode), k.code);
    std::string expected = k.field;
    // The table's C string cannot hold a NUL in its middle, so the expected field is built here:
    // ten blanks, the NUL at index 10 and one untouched '#'.
    if (k.mode == 0) expected = std::string(10, ' ') + '\0' + '#';
    // All 12 characters are compared, so anything written past the requested width shows.
    EXPECT_EQ(std::string(field, 12), expected);
  }
}

// The bottom bar leaves two columns free on each side but grows no wider than 133. At 160 columns
// 27 are left over, 14 of them on the left, so the field begins at column 15.
TEST_F(MessageBoxTest, TitleScreen) {
  struct Case {
    int columns, rows;
    int left_from;  // where the bottom bar's field begins
    int width;
  };
  const Case cases[] = {{80, 25, 3, 76}, {132, 43, 3, 128}, {137, 50, 3, 133}, {160, 50, 15, 133}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.columns << " x " << k.rows);
    headless_reset();
    pc_set_text_mode(static_cast<uint16_t>(k.columns), static_cast<uint16_t>(k.rows));
    draw_title_screen(7, 1, 15, "Corvane Message Tools 0.61", "Right text");
    int sc = k.columns, sr = k.rows;
    EXPECT_EQ(row_text(1), std::string(static_cast<std::size_t>(sc), ' '));
    EXPECT_EQ(row_text(2), std::string(static_cast<std::size_t>(sc), '\xCD'));
    EXPECT_EQ(row_text(sr - 1), std::string(static_cast<std::size_t>(sc), '\xCD'));
    for (int r = 3; r <= sr - 2; ++r) EXPECT_EQ(row_text(r), std::string(static_cast<std::size_t>(sc), '\xB1'));
    // The two texts have 26 and 10 characters. On 80 columns the field is 76 wide, which leaves 40
    // blanks between them.
    std::string bar = std::string(static_cast<std::size_t>(k.left_from - 1), ' ') + "Corvane Message Tools 0.61" +
                      std::string(static_cast<std::size_t>(k.width - 26 - 10), ' ') + "Right text";
    // The row is read at full width, so the right margin has to be filled in as well.
    bar += std::string(static_cast<std::size_t>(sc) - bar.size(), ' ');
    EXPECT_EQ(row_text(sr), bar);
    for (int c = 1; c <= sc; ++c) {
      ASSERT_EQ(attr_at(c, 1), 15);
      ASSERT_EQ(attr_at(c, 2), 1);
      ASSERT_EQ(attr_at(c, 3), 7);
      ASSERT_EQ(attr_at(c, sr - 2), 7);
      ASSERT_EQ(attr_at(c, sr - 1), 1);
      ASSERT_EQ(attr_at(c, sr), 15);
    }
  }
}

// Repeats the bottom bar on the 80 x 25 screen with the real texts, whose lengths decide where the
// right one begins.
TEST_F(MessageBoxTest, TitleScreenWithTheProgramsOwnTexts) {
  draw_title_screen(7, 1, 15, product_line, maker_notice);
  EXPECT_EQ(row_text(25, 3, 26), product_line);
  int n = text_length(maker_notice);
  // The field covers columns 3 to 78, so a text of n characters that ends with it starts at 79 -
  // n.
  EXPECT_EQ(row_text(25, 79 - n, n), maker_notice);  // ends at column 78
  EXPECT_EQ(row_text(25, 79, 2), "  ");
}

}  // namespace
}  // namespace cvx
