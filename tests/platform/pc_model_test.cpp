/*
 * Checks the simulated PC: its BIOS data area, allocator, ports, timer, video memory, operator
 * messages, code page tables and key codes. Several tests set state through one call and read it
 * back through another, as with a cell written to video memory and read at the cursor. The
 * headless host takes the place of the hardware and screen, recording port writes and messages and
 * letting a test move the clock. Expected values count from the starting state, so no test may
 * lean on what another left behind.
 */
#include "platform/pc.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/headless_host.h"
#include "platform/keyboard_layout.h"
#include "platform/operator_text.h"
#include "support/fresh_pc.h"

namespace cvx {
namespace {

class PcModelTest : public test::FreshPcTest {};

TEST_F(PcModelTest, SwitchedOnAsAnEightyByTwentyFiveColourPc) {
  EXPECT_EQ(bda_get16(bda::columns), 80);
  EXPECT_EQ(bda_get8(bda::rows_minus_one), 24);
  EXPECT_EQ(bda_get16(bda::crt_port), crt_port_colour);
  EXPECT_EQ(bda_get16(bda::page_offset), 0);
  EXPECT_EQ(bda_get8(bda::active_page), 0);
  EXPECT_EQ(video_bios_signature_word(), enhanced_bios_signature);
  // Offsets 0x1E to 0x3E span 32 bytes, which is 16 two-byte slots; equal head and tail mean no
  // key waits.
  EXPECT_EQ(bda_get16(bda::kbd_start), 0x1E);
  EXPECT_EQ(bda_get16(bda::kbd_end), 0x3E);
  EXPECT_EQ(bda_get16(bda::kbd_head), bda_get16(bda::kbd_tail));
  EXPECT_EQ(bda_get32(bda::tick_count), 0u);
}

TEST_F(PcModelTest, DataAreaWordsAreLittleEndian) {
  bda_set32(bda::tick_count, 0x00123456);
  EXPECT_EQ(bda_get8(bda::tick_count), 0x56);
  EXPECT_EQ(bda_get8(bda::tick_count + 2), 0x12);
  EXPECT_EQ(bda_get16(bda::tick_count), 0x3456);
  bda_set8(0x1FF, 9);  // past the area: ignored
  EXPECT_EQ(bda_get8(0x1FF), 0);
}

TEST_F(PcModelTest, TheNthAllocationFails) {
  // Counting starts at this call and only the third request fails: the fourth succeeds again, so
  // the failure does not stick.
  fail_allocation_number(3);
  void* a = pc_alloc(10);
  void* b = pc_alloc(10);
  void* c = pc_alloc(10);
  void* d = pc_alloc(10);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  pc_free(a);
  pc_free(b);
  pc_free(d);
}

TEST_F(PcModelTest, PortWritesAreLoggedAndTheSpeakerFollowsPort61) {
  port_write(port::system_control, static_cast<uint8_t>(port_read(port::system_control) | 3));
  EXPECT_EQ(port_read(port::system_control) & 3, 3);
  port_write(port::system_control, 0);
  // The first entry is exactly 3 because the port read 0 before: 0 | 3. The two reads leave no
  // entry.
  std::vector<PortWrite> expected = {{0x61, 3}, {0x61, 0}};
  EXPECT_EQ(headless_port_writes(), expected);
}

TEST_F(PcModelTest, TheLatchHoldsTheCountUntilBothBytesAreRead) {
  port_write(port::timer_command, 0x34);
  // A count of 0, sent low byte then high, makes the timer run its full 65536 steps, hence the
  // 65535 below.
  port_write(port::timer0, 0);
  port_write(port::timer0, 0);
  headless_set_phase(0x1234);
  port_write(port::timer_command, 0x00);
  headless_advance_clocks(0x100);  // the count moves on, the latch does not
  uint8_t low = port_read(port::timer0);
  uint8_t high = port_read(port::timer0);
  // 65535 - 0x1234 is 0xEDCB, read as 0xCB then 0xED. Without the latch the 0x100 clocks would
  // show in the high byte.
  EXPECT_EQ(high << 8 | low, 65535 - 0x1234);
}

TEST_F(PcModelTest, VideoReadsTheCellUnderThePagesCursor) {
  video_set_cursor_position(0, 2, 5);
  // Row 2, column 5 is cell 165, so the character lies at byte 330 and its attribute at 331. The
  // read puts the attribute in the high byte: 0x4F, then 0x51 for 'Q'.
  video_memory()[(2 * 80 + 5) * 2] = 'Q';
  video_memory()[(2 * 80 + 5) * 2 + 1] = 0x4F;
  EXPECT_EQ(video_read_cell_at_cursor(0), 0x4F51);
}

TEST_F(PcModelTest, TranscriptIsUtf8WithTrailingBlanksTrimmed) {
  const char* lines[] = {"", "FILE ERROR  ", "\xC9\xCD\xBB caf\x82", "\x01"};
  tell_operator({OperatorTextKind::error, 4, lines, nullptr});
  EXPECT_EQ(headless_transcript(), "\nFILE ERROR\n╔═╗ café\n☺\n");
}

// What reaches the stream: the boxes a script needs, and each error's line after its
// box; every box when asked for.
TEST_F(PcModelTest, TheStreamGetsErrorsHelpAndErrorLinesUnlessEveryBoxIsAskedFor) {
  const char* notice[] = {"Notice"};
  const char* help[] = {"Help"};
  const char* error[] = {"ERROR", "", "Broken"};
  for (bool every_box : {false, true}) {
    // Both passes compare whole transcripts, so the second must start with nothing kept from the
    // first.
    headless_reset();
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    headless_set_transcript_stream(stream);
    headless_set_transcript_every_box(every_box);
    tell_operator({OperatorTextKind::notice, 1, notice, nullptr});
    tell_operator({OperatorTextKind::help, 1, help, nullptr});
    tell_operator({OperatorTextKind::error, 3, error, "cannot open X.TXT: No such file or directory"});
    // Detached before the file is closed, so that the host is not left holding a dead stream.
    headless_set_transcript_stream(nullptr);
    headless_set_transcript_every_box(false);
    std::rewind(stream);
    std::string written;
    for (int c; (c = std::fgetc(stream)) != EOF;) written += static_cast<char>(c);
    std::fclose(stream);
    std::string expected = "Help\nERROR\n\nBroken\ncvx: cannot open X.TXT: No such file or directory\n";
    EXPECT_EQ(written, every_box ? "Notice\n" + expected : expected) << every_box;
    // The transcript keeps every box whatever the stream was given, and the "cvx:" line is held
    // apart from it.
    EXPECT_EQ(headless_transcript(), "Notice\nHelp\nERROR\n\nBroken\n");
    EXPECT_EQ(headless_error_lines(), "cvx: cannot open X.TXT: No such file or directory\n");
  }
}

TEST_F(PcModelTest, EveryCodePage437ByteHasAPrintableGlyph) {
  for (int b = 1; b < 256; ++b) {
    char32_t c = cp437_to_unicode(static_cast<uint8_t>(b));
    EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) << b;
  }
  EXPECT_EQ(cp437_to_unicode(0xB1), U'▒');
  EXPECT_EQ(cp437_to_unicode(0xD5), U'╒');
}

TEST_F(PcModelTest, TypedCharactersGetUsScanCodes) {
  // The scan code is the high byte and the character the low one: 'a' and 'A' share key 0x1E and
  // differ only below.
  EXPECT_EQ(bios_entry_for_char('a'), 0x1E61);
  EXPECT_EQ(bios_entry_for_char('A'), 0x1E41);
  EXPECT_EQ(bios_entry_for_char('1'), 0x0231);
  EXPECT_EQ(bios_entry_for_char(' '), 0x3920);
  EXPECT_EQ(bios_entry_for_char('/'), 0x352F);
  EXPECT_EQ(bios_entry_for_char(27), 0x011B);
  EXPECT_EQ(bios_entry_for_char(13), 0x1C0D);
  // No US key types this byte, so its scan code is 0, as for Alt+130 on the keypad.
  EXPECT_EQ(bios_entry_for_char(0x82), 0x0082);
  // Control characters: the key typed with Ctrl.
  const struct {
    uint8_t ch;
    uint16_t entry;
  } controls[] = {{0, 0x0300}, {1, 0x1E01}, {26, 0x2C1A}, {28, 0x2B1C}, {29, 0x1B1D}, {30, 0x071E}, {31, 0x0C1F}};
  for (const auto& c : controls) EXPECT_EQ(bios_entry_for_char(c.ch), c.entry) << "byte " << int(c.ch);
}

}  // namespace
}  // namespace cvx
