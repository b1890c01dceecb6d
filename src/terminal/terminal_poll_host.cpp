#include "terminal/terminal_poll_host.h"

#include <poll.h>
#include <unistd.h>

#include <ctime>

#include "platform/operator_text.h"
#include "platform/pc.h"
#include "terminal/terminal_screen.h"
#include "terminal/terminal_signals.h"

namespace cvx {
namespace {

constexpr int64_t ns_per_ms = 1000000;
// About 60 flushes a second at most.
constexpr int64_t flush_interval_ns = ns_per_second / 60;
// The terminal's input is looked at no more often than this while the program works.
constexpr int64_t input_interval_ns = 1 * ns_per_ms;
// A program that polls for this long with nothing new (no key, no change on the
// screen, no file opened) is waiting, and from then on each poll sleeps until a key
// comes or the next tick is due, whichever is first: about 18 wake-ups a second.
// It is longer than the flush interval, so a program drawing as it goes is seen
// to be drawing before it could be taken for a waiting one.
constexpr int64_t idle_after_ns = 50 * ns_per_ms;
// A gap this long between two polls means the program was busy in between.
constexpr int64_t busy_gap_ns = 1 * ns_per_ms;

// A signal (a resize, a continue) ends the sleep early too. In the background the
// keys typed are another job's, and would wake every sleep until that job read them.
void sleep_on_terminal_input(int64_t monotonic_deadline_ns) {
  int64_t left = monotonic_deadline_ns - monotonic_ns();
  if (left <= 0) return;
  timespec timeout{static_cast<time_t>(left / ns_per_second), static_cast<long>(left % ns_per_second)};
  pollfd input{terminal_in_foreground() ? STDIN_FILENO : -1, POLLIN, 0};
  ppoll(&input, 1, &timeout, nullptr);
}

}  // namespace

TerminalDevices real_terminal_devices() {
  return {monotonic_ns, sleep_on_terminal_input, terminal_screen_flush, terminal_screen_read_key, terminal_screen_bell};
}

void TerminalPollHost::start(const TerminalClock& clock) {
  clock_ = clock;
  int64_t now = devices_.monotonic_now();
  last_poll_ = last_news_ = now;
  last_flush_ = last_input_ = now - flush_interval_ns;
  frozen_ = read_terminal_clock(clock_, now);
  bda_set32(bda::tick_count, frozen_.tick_count);
}

void TerminalPollHost::clock_read() {
  // The poll may sleep to the next tick: the count is brought up to date after it,
  // so that the program sees that tick as soon as it has come.
  poll(Sleep::to_the_tick_after_the_one_seen);
  update_clock(devices_.monotonic_now());
  keyboard_polls_since_clock_ = 0;
}

void TerminalPollHost::interrupts_masked() {
  // The count and the phase stand still together until interrupts come back on,
  // so a fine-clock reading is always consistent.
  update_clock(devices_.monotonic_now());
}

void TerminalPollHost::interrupts_unmasked() { poll(Sleep::to_the_tick_after_the_one_seen); }

uint32_t TerminalPollHost::timer_phase() {
  if (!interrupts_are_masked()) update_clock(devices_.monotonic_now());
  return frozen_.phase;
}

// Only a program that looks at the keyboard again and again without reading the
// clock, and finds no key there, is waiting for a key and sleeps here, to the next
// tick of the host's clock (it sees no tick). One that reads the clock between its
// looks (a wait that a key may end) sleeps in the clock's poll alone, and the look
// or two that follow such a wait (the keys emptied as a box closes) never sleep: a
// sleep there would hold the program a tick past the last tick it waited for.
void TerminalPollHost::keyboard_service() {
  if (interrupts_are_masked()) return;
  bool waiting_for_a_key = keyboard_polls_since_clock_ >= 2 && !bios_key_waiting();
  poll(waiting_for_a_key ? Sleep::to_the_next_tick : Sleep::not_at_all);
  if (keyboard_polls_since_clock_ < 2) ++keyboard_polls_since_clock_;
}

bool TerminalPollHost::real_time_clock(uint8_t* century, uint8_t* year, uint8_t* month, uint8_t* day) {
  time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return false;
  int full_year = local.tm_year + 1900;
  *century = bcd_byte(full_year / 100);
  *year = bcd_byte(full_year % 100);
  *month = bcd_byte(local.tm_mon + 1);
  *day = bcd_byte(local.tm_mday);
  return true;
}

void TerminalPollHost::speaker(bool on) {
  if (on) devices_.bell();
}

void TerminalPollHost::before_file_open() {
  // A slow or blocking file system must not hide where the run stands.
  flush(devices_.monotonic_now());
  last_news_ = devices_.monotonic_now();
}

// The boxes are on the screen; an error's line is told once the screen is back,
// where it stays to be read (a box too big for the terminal, or one on a terminal
// made smaller meanwhile, was never seen at all).
void TerminalPollHost::operator_text(const OperatorText& text) {
  if (text.error_line) lines_after_run_ += operator_error_line(text.error_line);
}

void TerminalPollHost::finish() { flush(devices_.monotonic_now()); }

std::string TerminalPollHost::take_lines_after_run() { return std::move(lines_after_run_); }

void TerminalPollHost::update_clock(int64_t now) {
  TimerReading reading = read_terminal_clock(clock_, now);
  if (reading.days != frozen_.days) bda_set8(bda::midnight_flag, 1);
  frozen_ = reading;
  bda_set32(bda::tick_count, frozen_.tick_count);
}

bool TerminalPollHost::flush(int64_t now) {
  last_flush_ = now;
  return devices_.flush();
}

bool TerminalPollHost::take_keys() {
  bool any = false;
  uint16_t entry = 0;
  // Everything typed goes into the BIOS buffer; what does not fit is lost, as
  // with the BIOS.
  while (devices_.read_key(&entry)) {
    bios_store_key(entry);
    any = true;
  }
  return any;
}

void TerminalPollHost::poll(Sleep sleep) {
  int64_t now = devices_.monotonic_now();
  bool news = now - last_poll_ > busy_gap_ns;
  bool idle = now - last_news_ >= idle_after_ns;
  if (idle || now - last_input_ >= input_interval_ns) {
    last_input_ = now;
    if (take_keys()) news = true;
  }
  if (now - last_flush_ >= flush_interval_ns && flush(now)) news = true;
  if (news) {
    last_news_ = now;
  } else if (idle && sleep != Sleep::not_at_all) {
    flush(now);
    sleep_until_key_or_tick(now, sleep);
    now = devices_.monotonic_now();
  }
  last_poll_ = now;
}

// A key the program has not taken yet is something to do, not to wait for.
bool TerminalPollHost::bios_key_waiting() const { return bda_get16(bda::kbd_head) != bda_get16(bda::kbd_tail); }

// A program that reads the clock is never slept past a tick it has not seen yet: a
// wait counts the changes of the tick count it sees, and a sleep over one of them
// would make the wait a tick longer for each. Once that tick has come, the poll
// does not sleep at all.
void TerminalPollHost::sleep_until_key_or_tick(int64_t now, Sleep sleep) {
  uint64_t ticks = sleep == Sleep::to_the_next_tick ? read_terminal_clock(clock_, now).ticks : frozen_.ticks;
  int64_t next_tick = monotonic_ns_at_ticks(clock_, ticks + 1);
  if (next_tick > now) devices_.sleep_until(next_tick);
}

}  // namespace cvx
