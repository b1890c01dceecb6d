/*
 * Checks how a tone is turned into timer and speaker port writes, and how long it lasts. Two
 * records are compared: the host's log of port writes, and the spy's list of speaker changes
 * stamped with the ticks run so far. The fixture makes the spy the current host, so sound_tone
 * needs no change to be observed.
 */
#include "timing/tone.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless_host.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/keyboard_layout.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"

namespace cvx {
namespace {

// The headless host that also notes when the speaker turns on and off, and after how
// many ticks.
struct SpeakerEvent {
  bool on;
  uint32_t at_tick;
};

class SpeakerSpy : public HeadlessHost {
 public:
  std::vector<SpeakerEvent> events;
  void speaker(bool on) override { events.push_back({on, headless_ticks_run()}); }
};

class ToneTest : public test::FreshPcTest {
 protected:
  void SetUp() override {
    FreshPcTest::SetUp();
    // Comes after the base set-up so that the spy is the host in place when the test body runs.
    set_host(&spy);
  }
  SpeakerSpy spy;
};

TEST_F(ToneTest, DivisorFromTheFrequency) {
  struct Case {
    uint16_t frequency;
    uint16_t divisor;
  };
  // The divisor is 1,193,180 over the frequency, fraction cut off: 440 gives 2711. Frequencies
  // below 19 count as 19, since 18 would give 66,287, too large for 16 bits.
  const Case cases[] = {{0, 62798},  {1, 62798},  {18, 62798},  {19, 62798},
                        {20, 59659}, {440, 2711}, {1000, 1193}, {65535, 18}};
  for (const Case& c : cases) {
    EXPECT_EQ(tone_divisor(c.frequency), c.divisor) << c.frequency << " Hz";
    headless_clear_port_writes();
    sound_tone(c.frequency, 1, 0);
    const std::vector<PortWrite>& writes = headless_port_writes();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[0], (PortWrite{0x43, 0xB6}));
    EXPECT_EQ(writes[1], (PortWrite{0x42, static_cast<uint8_t>(c.divisor & 0xFF)})) << c.frequency << " Hz";
    EXPECT_EQ(writes[2], (PortWrite{0x42, static_cast<uint8_t>(c.divisor >> 8)})) << c.frequency << " Hz";
  }
}

TEST_F(ToneTest, SpeakerBitsGoOnAroundTheDelayAndTheOthersStay) {
  // Both speaker bits start clear and some others set, so the log must show 0xB3 and then 0xB0
  // again. The log is cleared afterwards to leave this write out.
  port_write(port::system_control, 0xB0);
  headless_clear_port_writes();
  uint32_t start = headless_ticks_run();
  sound_tone(440, 5, 0);

  // The divisor 2711 is 0x0A97 and goes out low byte first.
  const std::vector<PortWrite> expected = {{0x43, 0xB6}, {0x42, 0x97}, {0x42, 0x0A}, {0x61, 0xB3}, {0x61, 0xB0}};
  EXPECT_EQ(headless_port_writes(), expected);
  ASSERT_EQ(spy.events.size(), 2u);
  EXPECT_TRUE(spy.events[0].on);
  EXPECT_FALSE(spy.events[1].on);
  EXPECT_EQ(spy.events[0].at_tick, start);
  EXPECT_EQ(spy.events[1].at_tick - spy.events[0].at_tick, 5u);
  EXPECT_EQ(port_read(port::system_control), 0xB0);
}

TEST_F(ToneTest, ANonPositiveDurationSwitchesOnAndStraightOff) {
  for (int16_t duration : {int16_t{0}, int16_t{-4}}) {
    spy.events.clear();
    sound_tone(1000, duration, 0);
    ASSERT_EQ(spy.events.size(), 2u);
    EXPECT_EQ(spy.events[1].at_tick, spy.events[0].at_tick);
    EXPECT_EQ(port_read(port::system_control) & 3, 0);
  }
}

TEST_F(ToneTest, AWaitingKeyCutsTheToneShortOnlyWithTheAbortFlag) {
  headless_type_key(bios_entry_for_char('q'));
  // 182 ticks are about ten seconds; the key already waiting ends them within one tick.
  sound_tone(440, 182, 1);
  ASSERT_EQ(spy.events.size(), 2u);
  EXPECT_LE(spy.events[1].at_tick - spy.events[0].at_tick, 1u);
  EXPECT_EQ(peek_key(), 'q');

  spy.events.clear();
  // The key is still in the buffer, but without the flag the tone runs its full 20 ticks.
  sound_tone(440, 20, 0);
  ASSERT_EQ(spy.events.size(), 2u);
  EXPECT_EQ(spy.events[1].at_tick - spy.events[0].at_tick, 20u);
  EXPECT_EQ(peek_key(), 'q');
}

}  // namespace
}  // namespace cvx
