#include "terminal/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/host.h"
#include "platform/host_text.h"
#include "platform/operator_text.h"
#include "platform/pc.h"
#include "terminal/terminal_clock.h"
#include "terminal/terminal_screen.h"

namespace cvx {
namespace {

constexpr int64_t ns_per_ms = 1000000;
// About 60 flushes a second at most.
constexpr int64_t flush_interval_ns = 1000000000 / 60;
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

class TerminalHost : public Host {
 public:
  void start() {
    clock_ = start_terminal_clock_now();
    int64_t now = monotonic_ns();
    last_poll_ = last_news_ = now;
    last_flush_ = last_input_ = now - flush_interval_ns;
    frozen_ = read_terminal_clock(clock_, now);
    days_ = frozen_.days;
    set_tick_count(frozen_);
  }

  void clock_read() override {
    update_clock(monotonic_ns());
    poll();
  }

  void interrupts_masked() override {
    // The count and the phase stand still together until interrupts come back on,
    // so a fine-clock reading is always consistent.
    update_clock(monotonic_ns());
  }

  void interrupts_unmasked() override { poll(); }

  uint32_t timer_phase() override {
    if (!interrupts_are_masked()) update_clock(monotonic_ns());
    return frozen_.phase;
  }

  void keyboard_service() override {
    if (interrupts_are_masked()) return;
    poll();
  }

  bool real_time_clock(uint8_t* century, uint8_t* year, uint8_t* month, uint8_t* day) override {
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

  void speaker(bool on) override {
    if (on) terminal_screen_bell();
  }

  void before_file_open() override {
    // A slow or blocking file system must not hide where the run stands.
    flush(monotonic_ns());
    last_news_ = monotonic_ns();
  }

  // The boxes are on the screen; an error's line is told once the screen is back,
  // where it stays to be read (a box too big for the terminal, or one on a terminal
  // made smaller meanwhile, was never seen at all).
  void operator_text(const OperatorText& text) override {
    if (text.error_line) lines_after_run_ += operator_error_line(text.error_line);
  }

  void finish() { flush(monotonic_ns()); }

  std::string take_lines_after_run() { return std::move(lines_after_run_); }

 private:
  void set_tick_count(const TimerReading& reading) {
    bda_set32(bda::tick_count, reading.tick_count);
  }

  void update_clock(int64_t now) {
    frozen_ = read_terminal_clock(clock_, now);
    if (frozen_.days != days_) {
      days_ = frozen_.days;
      bda_set8(bda::midnight_flag, 1);
    }
    set_tick_count(frozen_);
  }

  bool flush(int64_t now) {
    last_flush_ = now;
    return terminal_screen_flush();
  }

  bool take_keys() {
    bool any = false;
    uint16_t entry = 0;
    // Everything typed goes into the BIOS buffer; what does not fit is lost, as
    // with the BIOS.
    while (terminal_screen_read_key(&entry)) {
      bios_store_key(entry);
      any = true;
    }
    return any;
  }

  void poll() {
    int64_t now = monotonic_ns();
    bool news = now - last_poll_ > busy_gap_ns;
    bool idle = now - last_news_ >= idle_after_ns;
    if (idle || now - last_input_ >= input_interval_ns) {
      last_input_ = now;
      if (take_keys()) news = true;
    }
    if (now - last_flush_ >= flush_interval_ns && flush(now)) news = true;
    if (news) {
      last_news_ = now;
    } else if (idle) {
      flush(now);
      sleep_until_key_or_tick(now);
      now = monotonic_ns();
    }
    last_poll_ = now;
  }

  // A signal (a resize, a continue) ends the sleep early too.
  void sleep_until_key_or_tick(int64_t now) {
    TimerReading reading = read_terminal_clock(clock_, now);
    uint64_t clocks_left = 65536 - reading.phase;
    int64_t ns_left = static_cast<int64_t>(clocks_left * 1000000000 / timer_input_hz);
    int timeout_ms = static_cast<int>(ns_left / ns_per_ms) + 1;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    ::poll(&input, 1, timeout_ms);
  }

  TerminalClock clock_;
  TimerReading frozen_{};
  uint64_t days_ = 0;
  int64_t last_poll_ = 0, last_news_ = 0, last_flush_ = 0, last_input_ = 0;
  std::string lines_after_run_;
};

TerminalHost the_host;
bool running = false;

}  // namespace

int terminal_host_start(std::string* reason) {
  if (running) return 0;
  TerminalGeometry geometry;
  if (terminal_screen_start(&geometry, reason) != 0) return -1;
  uint16_t columns = static_cast<uint16_t>(geometry.columns), rows = static_cast<uint16_t>(geometry.rows);
  pc_set_text_mode(columns, rows, true, true);
  the_host.start();
  set_host(&the_host);
  running = true;
  return 0;
}

void terminal_host_stop() {
  if (!running) {
    // A start cut short (the run ended inside it for lack of memory) may already
    // have taken the terminal.
    terminal_screen_stop();
    return;
  }
  the_host.finish();
  set_host(nullptr);
  terminal_screen_stop();
  running = false;
  std::string lines = the_host.take_lines_after_run();
  if (!lines.empty()) std::fputs(in_operator_charset(lines).c_str(), stderr);
}

}  // namespace cvx
