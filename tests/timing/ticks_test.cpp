/*
 * Checks delays, the conversion of seconds, and the fine clock, which carries the tick count above
 * an eight-bit fraction. The headless clock moves on as the code under test reads it, so waits end
 * by themselves and lengths can be compared exactly. Tests that put the timer in rate mode switch
 * it back to square mode at the end.
 */
#include "timing/ticks.h"

#include <gtest/gtest.h>

#include "platform/headless_host.h"
#include "platform/keyboard.h"
#include "platform/keyboard_layout.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"

namespace cvx {
namespace {

class TicksTest : public test::FreshPcTest {
 protected:
  void SetUp() override {
    FreshPcTest::SetUp();
    // Well away from midnight, so that a plain subtraction gives the ticks passed.
    bda_set32(bda::tick_count, 1000);
  }
  static uint32_t ticks() { return bda_get32(bda::tick_count); }
};

TEST_F(TicksTest, SecondsBecomeTicks) {
  // About 18.2 ticks a second, with the fraction cut off: 2 seconds are 36.4 ticks, giving 36.
  EXPECT_EQ(seconds_to_ticks(5), 91);
  EXPECT_EQ(seconds_to_ticks(2), 36);
  EXPECT_EQ(seconds_to_ticks(10), 182);
  EXPECT_EQ(seconds_to_ticks(60), 1092);
  EXPECT_EQ(seconds_to_ticks(-5), -91);
}

TEST_F(TicksTest, DelayLastsItsNumberOfTickChanges) {
  for (int16_t count : {int16_t{1}, int16_t{2}, int16_t{91}}) {
    uint32_t before = ticks();
    delay_ticks(count, 0);
    EXPECT_EQ(ticks() - before, static_cast<uint32_t>(count));
  }
  uint32_t before = ticks();
  // A count of zero or less returns without waiting for a tick.
  delay_ticks(0, 1);
  delay_ticks(-3, 1);
  EXPECT_EQ(ticks(), before);
}

TEST_F(TicksTest, MidnightCountsAsOneChange) {
  // The four changes lead to the day's last tick, then 0, 1 and 2.
  bda_set32(bda::tick_count, ticks_per_day - 2);
  delay_ticks(4, 0);
  EXPECT_EQ(ticks(), 2u);
  EXPECT_EQ(bda_get8(bda::midnight_flag), 1);
}

TEST_F(TicksTest, AWaitingKeyEndsTheDelayAndStaysWaiting) {
  headless_type_key(bios_entry_for_char('k'));
  uint32_t before = ticks();
  delay_ticks(91, 1);
  // One tick is allowed, as the clock may cross into the next while the key is looked for.
  EXPECT_LE(ticks() - before, 1u);
  EXPECT_EQ(peek_key(), 'k');

  // Without the abort flag keys are ignored and stay.
  before = ticks();
  delay_ticks(10, 0);
  EXPECT_EQ(ticks() - before, 10u);
  EXPECT_EQ(peek_key(), 'k');

  // A key typed during the wait ends it then.
  clear_key_buffer();
  headless_type_key(bios_entry_for_char('m'), 18);
  before = ticks();
  delay_ticks(91, 1);
  EXPECT_GE(ticks() - before, 17u);
  EXPECT_LE(ticks() - before, 19u);
  EXPECT_EQ(peek_key(), 'm');
}

TEST_F(TicksTest, FineClockRisesThroughATickInRateMode) {
  set_timer_rate_mode();
  uint32_t previous = read_fine_clock();
  EXPECT_EQ(previous >> 8, ticks());
  int rises = 0;
  for (int i = 0; i < 600; ++i) {
    // Taken before the fine reading, which itself moves the clock and may carry it into the next
    // tick.
    uint32_t ticks_at_reading = ticks();
    uint32_t now = read_fine_clock();
    ASSERT_GT(now, previous) << "read " << i;
    EXPECT_EQ(now >> 8, ticks_at_reading & 0xFFFFFF);
    rises += static_cast<int>(now - previous);
    previous = now;
  }
  // Each of the 600 readings had to be higher than the last, so a sum of 600 means that each rose
  // by exactly 1.
  EXPECT_EQ(rises, 600);
  set_timer_square_mode();
}

TEST_F(TicksTest, SquareModeSweepsTheFractionTwicePerTick) {
  // What the animation avoids by switching modes: in mode 3 the fraction jumps back
  // in the middle of each tick.
  set_timer_square_mode();
  headless_set_phase(0);
  int backward_jumps = 0;
  uint32_t previous = read_fine_clock();
  for (int i = 0; i < 256; ++i) {
    uint32_t now = read_fine_clock();
    // Counts a fall of the fraction only within one tick; its return to 0 at a new tick is normal.
    if ((now & 0xFF) < (previous & 0xFF) && (now >> 8) == (previous >> 8)) ++backward_jumps;
    previous = now;
  }
  EXPECT_GE(backward_jumps, 1);
}

TEST_F(TicksTest, ModeSwitchesWriteTheTimerCommandsMasked) {
  headless_clear_port_writes();
  set_timer_rate_mode();
  set_timer_square_mode();
  // Each switch sends a command to port 0x43 and then the two divisor bytes to port 0x40, where a
  // divisor of 0 counts as 65,536.
  std::vector<PortWrite> expected = {{0x43, 0x34}, {0x40, 0}, {0x40, 0}, {0x43, 0x36}, {0x40, 0}, {0x40, 0}};
  EXPECT_EQ(headless_port_writes(), expected);
  EXPECT_FALSE(interrupts_are_masked());
}

TEST_F(TicksTest, FineClockStandsStillWhileMasked) {
  interrupts_mask();
  uint32_t ticks_before = ticks();
  uint64_t clocks_before = headless_clocks_run();
  read_tick_count();
  peek_key();
  EXPECT_EQ(ticks(), ticks_before);
  EXPECT_EQ(headless_clocks_run(), clocks_before);
  interrupts_unmask();
}

TEST_F(TicksTest, FineElapsed) {
  set_timer_rate_mode();
  uint32_t now = fine_elapsed(0);
  EXPECT_EQ(now >> 8, ticks());
  uint32_t start = fine_elapsed(0);
  uint32_t elapsed = 0;
  int reads = 0;
  while ((elapsed = fine_elapsed(start)) < 32) ++reads;
  // Each call finds the clock one step further, so 31 calls give 1 to 31 and the next one ends the
  // loop.
  EXPECT_EQ(elapsed, 32u);
  EXPECT_EQ(reads, 31);

  // Across midnight: now + 0x1800AFFF - start.
  bda_set32(bda::tick_count, ticks_per_day - 1);
  headless_set_phase(0xFF00);
  uint32_t before_midnight = read_fine_clock();
  EXPECT_EQ(before_midnight >> 8, ticks_per_day - 1);
  bda_set32(bda::tick_count, 0);
  headless_set_phase(0x100);
  uint32_t after = read_fine_clock();
  // The reading above moved the clock, so the same moment is set again for fine_elapsed to start
  // from the same value.
  bda_set32(bda::tick_count, 0);
  headless_set_phase(0x100);
  EXPECT_EQ(fine_elapsed(before_midnight), after + fine_day_end - before_midnight);
  set_timer_square_mode();
}

}  // namespace
}  // namespace cvx
