// The terminal host's pacing against a clock that the test moves: how many ticks a
// box lasts, when the host sleeps and how often, and how soon a key ends a wait. The
// program's own boxes run on it, so nothing here waits in real time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/pc.h"
#include "shell/message_box.h"
#include "support/fresh_pc.h"
#include "terminal/terminal_clock.h"
#include "terminal/terminal_poll_host.h"

namespace cvx {
namespace {

constexpr int64_t ms = 1000000;
constexpr int64_t second = 1000 * ms;
constexpr double ticks_per_second = 1193182.0 / 65536.0;

// The terminal and the clock the host runs on. Every look at the clock moves it on
// by what the program does in between; a sleep moves it to the deadline, or to the
// moment the next key is typed when that comes first.
struct FakeTerminal {
  int64_t now = 0;
  int64_t cost_of_a_look = 0;
  std::vector<std::pair<int64_t, uint16_t>> keys;  // when typed, BIOS entry
  std::size_t next_key = 0;
  std::vector<int64_t> sleeps;  // when each began
  std::string watched;          // a text whose coming and going on the screen is timed
  int64_t shown_at = -1, gone_at = -1;
  std::string last_screen;
};

FakeTerminal fake;

int64_t fake_now() { return fake.now += fake.cost_of_a_look; }

void fake_sleep(int64_t deadline) {
  fake.sleeps.push_back(fake.now);
  int64_t wake = deadline;
  if (fake.next_key < fake.keys.size() && fake.keys[fake.next_key].first < wake) {
    wake = fake.keys[fake.next_key].first;
  }
  if (wake > fake.now) fake.now = wake;
}

std::string screen_characters() {
  std::string text;
  const uint8_t* cells = video_memory();
  for (int i = 0; i < 80 * 25; ++i) text += static_cast<char>(cells[i * 2]);
  return text;
}

bool fake_flush() {
  std::string screen = screen_characters();
  bool shows = screen.find(fake.watched) != std::string::npos;
  if (shows && fake.shown_at < 0) fake.shown_at = fake.now;
  if (!shows && fake.shown_at >= 0 && fake.gone_at < 0) fake.gone_at = fake.now;
  bool changed = screen != fake.last_screen;
  fake.last_screen = screen;
  return changed;
}

bool fake_read_key(uint16_t* entry) {
  if (fake.next_key >= fake.keys.size() || fake.keys[fake.next_key].first > fake.now) return false;
  *entry = fake.keys[fake.next_key++].second;
  return true;
}

void no_bell() {}

double ticks_between(int64_t from, int64_t to) { return static_cast<double>(to - from) / second * ticks_per_second; }

// Monotonic nanoseconds of a clock started this many ticks after local midnight.
int64_t ns_for_ticks(uint64_t ticks) {
  uint64_t clocks = ticks << 16;
  return static_cast<int64_t>(clocks / 1193182 * 1000000000 + clocks % 1193182 * 1000000000 / 1193182);
}

class TerminalPollHostTest : public test::FreshPcTest {
 protected:
  void SetUp() override {
    FreshPcTest::SetUp();
    fake = FakeTerminal{};
    fake.now = 1000 * second;
    // A few microseconds of work between two looks at the clock, as in a real loop.
    fake.cost_of_a_look = 3000;
    fake.watched = "A BOX THAT WAITS";
  }
  void TearDown() override {
    set_host(nullptr);
    FreshPcTest::TearDown();
  }

  // Starts the host on the fake terminal, its clock `since_midnight` after midnight.
  void start_host(int64_t since_midnight = 8 * 3600 * second) {
    host.start(start_terminal_clock(since_midnight, fake.now));
    set_host(&host);
  }

  // A box of the program's own style with the watched line; when it is gone.
  void show_box(int wait) {
    const char* lines[] = {"", fake.watched.c_str(), ""};
    show_message_box(box_frame_attr, box_text_attr, 3, lines, wait, OperatorTextKind::notice);
    host.finish();
  }

  std::size_t sleeps_while_shown() const {
    std::size_t n = 0;
    for (int64_t at : fake.sleeps) n += at >= fake.shown_at && at < fake.gone_at;
    return n;
  }

  TerminalPollHost host{{fake_now, fake_sleep, fake_flush, fake_read_key, no_bell}};
};

// With no key, a box stays its ticks as on the PC: from count - 1 to count after its
// wait began (which its showing follows by up to a flush, a third of a tick). The
// wait counts every tick it sees, the host never sleeps past one it has not shown,
// nor holds the wait past its last. It sleeps once a tick, and only after a while
// without news.
TEST_F(TerminalPollHostTest, EachBoxWithNoKeyLastsItsTicksAndSleepsOnceATick) {
  const struct {
    int wait;
    int ticks;
  } boxes[] = {{-5, 91}, {-10, 182}, {-2, 36}, {-60, 1092}};
  for (const auto& box : boxes) {
    SCOPED_TRACE("wait " + std::to_string(box.wait));
    SetUp();
    start_host();
    show_box(box.wait);
    ASSERT_GE(fake.shown_at, 0);
    ASSERT_GT(fake.gone_at, fake.shown_at);
    double lasted = ticks_between(fake.shown_at, fake.gone_at);
    EXPECT_GE(lasted, box.ticks - 1.35);
    EXPECT_LE(lasted, box.ticks + 0.05);
    std::size_t sleeps = sleeps_while_shown();
    EXPECT_LE(sleeps, static_cast<std::size_t>(box.ticks) + 1) << "more than one wake-up a tick";
    EXPECT_GE(sleeps, static_cast<std::size_t>(box.ticks) - 3) << "the box spun instead of sleeping";
    // The first sleep only once nothing has happened for a while, but well within
    // the box's first ticks.
    ASSERT_FALSE(fake.sleeps.empty());
    int64_t first = fake.sleeps.front();
    EXPECT_GE(first - fake.shown_at, 20 * ms);
    EXPECT_LE(first - fake.shown_at, 2 * 55 * ms);
    TearDown();
  }
}

// A key typed during a wait ends it within 20 ms; one typed during a fixed wait (2 s)
// is kept for its end, and after it the box waits for a key, sleeping as it does.
TEST_F(TerminalPollHostTest, AKeyEndsTheWaitAtOnceOrAtTheEndOfAFixedOne) {
  const struct {
    int wait;
    int64_t key_after;  // from the box's showing
    double ticks;
  } boxes[] = {{-5, 1 * second, 1 * ticks_per_second},
               {-60, 3 * second, 3 * ticks_per_second},
               {2, second / 2, 36},
               {2, 5 * second, 5 * ticks_per_second}};
  for (const auto& box : boxes) {
    SCOPED_TRACE("wait " + std::to_string(box.wait));
    SetUp();
    start_host();
    // The box is up within a few milliseconds of the start (its opening animation).
    int64_t typed = fake.now + 30 * ms + box.key_after;
    fake.keys.push_back({typed, 0x3920});
    show_box(box.wait);
    ASSERT_GE(fake.shown_at, 0);
    ASSERT_LT(fake.shown_at, typed);
    EXPECT_NEAR(ticks_between(fake.shown_at, fake.gone_at), box.ticks, 1.0);
    if (box.wait < 0 || box.key_after > 2 * second) {
      EXPECT_LT(fake.gone_at - typed, 20 * ms);
    }
    EXPECT_EQ(fake.next_key, 1u) << "the key was taken";
    std::size_t sleeps = sleeps_while_shown();
    EXPECT_LE(sleeps, static_cast<std::size_t>(box.ticks) + 1);
    EXPECT_GE(sleeps + 3, static_cast<std::size_t>(box.ticks)) << "spun instead of sleeping";
    TearDown();
  }
}

// The reset of the tick count at midnight is one more tick: a box over it lasts the same.
TEST_F(TerminalPollHostTest, ABoxOverMidnightLastsItsTicks) {
  start_host(ns_for_ticks(ticks_per_day - 40));
  show_box(-5);
  EXPECT_NEAR(ticks_between(fake.shown_at, fake.gone_at), 91, 1.0);
  EXPECT_EQ(bda_get8(bda::midnight_flag), 1);
  EXPECT_LT(bda_get32(bda::tick_count), 60u);
}

}  // namespace
}  // namespace cvx
