/*
 * Checks the text export of messages byte for byte: first the line rules on body text given as raw
 * blocks, then whole messages with their header block. The body cases go through body_of alone;
 * the other tests fill a TestBase, open it in the temporary directory, read the header and board
 * record back and hand both to write_text_message. The last two tests keep two outcomes apart: the
 * return value tells whether the text could be read, the OutFile's failed flag whether the file
 * could be written.
 */
#include "formats/text_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_fixture.h"
#include "platform/headless_host.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::crlf;
using test::read_file;
using test::TempDir;

using test::double_line;
using test::single_line;

class MessageWriterTest : public test::FreshExportTest {
 protected:
  TempDir dir;

  // Message 1 of the open base, written as position 1 of 1 of board 1.
  int write_first_message(OutFile* out) {
    BoardRecord board;
    read_board_record(1, &board);
    MsgHeader header;
    // EXPECT and not ASSERT, because gtest's fatal macros return without a value and compile only
    // in functions returning void.
    EXPECT_EQ(read_header(1, &header), 0);
    return test::write_text_message(out, header, board, 1, 1);
  }

  // The body rules on text given as blocks, then the end of the body; what reached
  // the file with CR LF turned back into "\n".
  std::string body_of(const std::vector<std::string>& blocks, bool include_kludges) {
    std::string bytes = test::text_body_of(dir, blocks, include_kludges);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Only a CR directly before an LF is dropped; another one is reported with its offset and
      // stays in the text, so the comparison fails as well.
      if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      EXPECT_NE(bytes[i], '\r') << "a lone CR at " << i;
      text += bytes[i];
    }
    return text;
  }
};

// No blank occurs in the run, so the wrap finds no place to break inside it. Neighbouring
// characters differ, so one lost or doubled at a break shows.
std::string letters(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

struct BodyCase {
  const char* name;
  // Split where the row wants it: an open escape, an open kludge and a pending line must all carry
  // over from one block to the next.
  std::vector<std::string> blocks;
  bool include_kludges;
  std::string lines;  // the body's lines, the closing empty line included
};

TEST_F(MessageWriterTest, BodyBytesFollowTheLineRules) {
  // Sixty characters, the last a blank. With 25 letters behind it the 80th character falls among
  // the letters: the line breaks after the blank, and the 20 letters already taken start the next
  // line, where the other five join them.
  const std::string sixty = "abcd efgh ijkl mnop qrst uvwx abcd efgh ijkl mnop qrst uvwx ";
  // Eighty letters fill a line, which is written at once, so a CR behind them ends a second, empty
  // line: three line ends with the closing one. With a blank in front, the blank alone becomes the
  // first line, and the 79 letters held over reach 80 with the next.
  const std::string eighty = letters(80);
  // The \x01 itself is dropped in both modes; include_kludges decides on the text behind it. A
  // dropped kludge takes its CR along, so AB, kludge and EF give ABEF. An escape ends at a letter,
  // which goes with it, or at a blank, which stays. Some literals are split after a hex escape
  // because C++ would read a following C or b as another hex digit.
  const BodyCase cases[] = {
      {"kludge lines dropped", {"Hi\r\x01MSG\rBye\r"}, false, "Hi\nBye\n\n"},
      {"kludge lines kept", {"Hi\r\x01MSG\rBye\r"}, true, "Hi\nMSG\nBye\n\n"},
      {"escape ended by a letter", {"\x1b[1;33mRed\r"}, false, "Red\n\n"},
      {"escape ended by a blank", {"\x1b[0 ok\r"}, false, " ok\n\n"},
      {"kludge text joins the next line",
       {"AB\x01"
        "CD\rEF\r"},
       false,
       "ABEF\n\n"},
      {"escape survives a line end", {"\x1b\r56 z\r"}, false, "\n z\n\n"},
      {"escape split across blocks", {"one \x1b[1;", "33mtwo\r"}, false, "one two\n\n"},
      {"kludge split across blocks", {"x\x01PID: ab", "c\ry\r"}, false, "xy\n\n"},
      {"line feeds and soft returns vanish",
       {"\na\x8d"
        "b\r\n\x8d\nc\r\n"},
       false,
       "ab\nc\n\n"},
      {"NUL dropped, high bytes and tabs kept",
       {std::string("a\0b\t\x82\xff\x01", 7) + "\r"},
       true,
       "ab\t\x82\xff\n\n"},
      {"a mid-text kludge leaves no empty line", {"top\r\x01SEEN-BY: 1/2\rbottom\r"}, false, "top\nbottom\n\n"},
      {"text after the last line end is kept", {"first\rlast words"}, false, "first\nlast words\n\n"},
      {"text in a kludge at the end is not", {"first\r\x01PATH: 1/2"}, false, "first\n\n"},
      {"empty text", {}, false, "\n"},
      {"wrap at the last blank of 80", {sixty + letters(25) + "\r"}, false, sixty + "\n" + letters(25) + "\n\n"},
      {"80 without a blank, then CR", {eighty + "\r"}, false, eighty + "\n\n\n"},
      {"80th character a blank, then CR", {letters(79) + " \r"}, false, letters(79) + " \n\n\n"},
      {"81 whose only blank is the first", {" " + eighty + "\r"}, false, " \n" + eighty + "\n\n\n"},
      {"79 and a CR do not wrap", {letters(79) + "\r"}, false, letters(79) + "\n\n"},
      {"wrap carries across blocks",
       {letters(50), " " + letters(40) + "\r"},
       false,
       letters(50) + " \n" + letters(40) + "\n\n"},
      {"a long run wraps every 80",
       {letters(170)},
       false,
       letters(170).substr(0, 80) + "\n" + letters(170).substr(80, 80) + "\n" + letters(170).substr(160) + "\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(body_of(c.blocks, c.include_kludges), c.lines) << c.name;
}

TEST_F(MessageWriterTest, TheHeaderBlockNamesTheMessage) {
  test::TestBase base;
  base.name_board(3, "Caf\x82 International");
  // One TestMessage is changed and added four times, so a field not set again keeps its value.
  // prev and next cover the reply forms: both in message 2, next only in 1, prev only in 3,
  // neither in 4.
  test::TestMessage m;
  m.number = 2;
  m.board = 3;
  m.from = "Lee Placeholder";
  m.to = "Harbour Lights Sysop";
  m.subject = "Re: Welcome";
  m.date = "03-15-94";
  m.time = "20:03";
  m.prev = 12;
  m.next = 15;
  m.blocks = test::body({"Thanks!"});
  base.add_message(m);
  m.number = 1;
  m.prev = 0;
  m.next = 15;
  m.blocks.clear();
  base.add_message(m);
  m.number = 3;
  m.next = 0;
  m.prev = 7;
  base.add_message(m);
  m.number = 4;
  m.prev = 0;
  base.add_message(m);
  base.open(dir);

  BoardRecord board;
  read_board_record(3, &board);
  std::string path = dir / "out.txt";
  OutFile* out = out_create(path.c_str());
  for (int16_t number = 1; number <= 4; ++number) {
    MsgHeader header;
    ASSERT_EQ(read_header(number, &header), 0);
    // The number serves as the position too, and 17 goes into the header line as given, though the
    // base holds four messages.
    ASSERT_EQ(test::write_text_message(out, header, board, static_cast<unsigned>(number), 17), 0);
  }
  ASSERT_EQ(out_close(out), 0);

  // replies brings its own line end, so an empty string leaves the whole line out, as message 4
  // expects.
  auto block = [&](const char* number, const char* position, const char* replies) {
    return double_line + "Message : #" + number + " - Caf\x82 International (" + position + " of 17) \n" +
           "   Date : 03-15-94 20:03\n" + "   From : Lee Placeholder\n" + "     To : Harbour Lights Sysop\n" +
           "Subject : Re: Welcome\n" + replies + single_line;
  };
  std::string expected = block("1", "1", "Replies : -> #15\n") + "\n" + block("2", "2", "Replies : #12 <--> #15\n") +
                         "Thanks!\n\n" + block("3", "3", "Replies : #7 <-\n") + "\n" + block("4", "4", "") + "\n";
  EXPECT_EQ(read_file(path), crlf(expected));
}

TEST_F(MessageWriterTest, FieldsEndAtTheirCountOrTheirFirstNul) {
  test::TestBase base;
  // The length is passed because a constructor given only the literal would stop at the NUL and
  // the bytes behind it would not be tested.
  base.name_board(1, std::string("Gen\0eral", 8));
  test::TestMessage m;
  m.from = std::string("Pat\0Sample", 10);
  m.to = "";
  m.subject = std::string(72, 's');
  base.add_message(m);
  // The subject's count says more than the field holds: it is cut at 72.
  base.header_bytes[114] = static_cast<char>(200);
  base.open(dir);

  std::string path = dir / "out.txt";
  OutFile* out = out_create(path.c_str());
  ASSERT_EQ(write_first_message(out), 0);
  ASSERT_EQ(out_close(out), 0);
  EXPECT_EQ(read_file(path),
            crlf(double_line + "Message : #1 - Gen (1 of 1) \n   Date : 03-14-94 09:12\n" +
                 "   From : Pat\n     To : \nSubject : " + std::string(72, 's') + "\n" + single_line + "\n"));
}

TEST_F(MessageWriterTest, AShortTextBlockEndsTheMessageWhereItWas) {
  test::TestBase base;
  test::TestMessage m;
  m.blocks = {"line one\rline ", "two\r"};
  base.add_message(m);
  // The first 256-byte block is whole, the second has 100 bytes left, so its read comes up short.
  base.text_bytes.resize(256 + 100);  // the second block is cut short
  base.open(dir);

  std::string path = dir / "out.txt";
  OutFile* out = out_create(path.c_str());
  EXPECT_EQ(write_first_message(out), -1);
  EXPECT_FALSE(out->failed) << "the text could not be read; the file could be written";
  ASSERT_EQ(out_close(out), 0);
  std::string text = read_file(path);
  std::string tail = crlf(single_line + "line one\n");
  // On a shorter text the unsigned subtraction below would wrap round and substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail)
      << "the pending \"line \" and the closing empty line are not written";
}

TEST_F(MessageWriterTest, AFailedWriteIsReported) {
  test::TestBase base;
  test::TestMessage m;
  m.blocks = test::body({"some text"});
  base.add_message(m);
  base.open(dir);
  // This device opens like a file but fails writes for lack of space, so the error appears only
  // once the buffer goes out.
  OutFile* out = out_create("/dev/full");
  ASSERT_NE(out, nullptr);
  out_set_buffer(out, 64);  // small enough that the message itself overflows it
  EXPECT_EQ(write_first_message(out), 0) << "the text itself could be read";
  EXPECT_TRUE(out->failed);
  EXPECT_NE(out_close(out), 0);
}

}  // namespace
}  // namespace cvx
