// How the terminal host answers the program's polls of the clock and the keyboard:
// typed keys go into the BIOS buffer, what was drawn goes out to the terminal, the
// tick count follows the host clock, and once the program only waits, each poll
// sleeps until a key comes or the next tick is due. What it runs on (the clock, the
// sleep, the terminal) is handed to it, so that a test can drive it with a clock
// that the test moves.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host.h"
#include "terminal/terminal_clock.h"

namespace cvx {

struct TerminalDevices {
  int64_t (*monotonic_now)();  // nanoseconds
  // Returns at the monotonic time given, or earlier when a key may be waiting or a
  // signal came.
  void (*sleep_until)(int64_t monotonic_deadline_ns);
  bool (*flush)();                    // shows what changed; true when anything did
  bool (*read_key)(uint16_t* entry);  // the next key typed, as a BIOS entry
  void (*bell)();
};

// The terminal itself (terminal_screen.h) on the host's monotonic clock.
TerminalDevices real_terminal_devices();

class TerminalPollHost : public Host {
 public:
  explicit TerminalPollHost(const TerminalDevices& devices) : devices_(devices) {}

  // The tick count from here on follows this clock.
  void start(const TerminalClock& clock);

  void clock_read() override;
  void interrupts_masked() override;
  void interrupts_unmasked() override;
  uint32_t timer_phase() override;
  void keyboard_service() override;
  bool real_time_clock(uint8_t* century, uint8_t* year, uint8_t* month, uint8_t* day) override;
  void speaker(bool on) override;
  void before_file_open() override;
  void operator_text(const OperatorText& text) override;
  bool screen_is_watched() const override { return true; }

  // Shows what is still pending.
  void finish();
  // The lines of the errors told meanwhile, for standard error once the screen is back.
  std::string take_lines_after_run();

 private:
  void update_clock(int64_t now);
  bool flush(int64_t now);
  bool take_keys();
  enum class Sleep { not_at_all, to_the_tick_after_the_one_seen, to_the_next_tick };
  void poll(Sleep sleep);
  bool bios_key_waiting() const;
  void sleep_until_key_or_tick(int64_t now, Sleep sleep);

  TerminalDevices devices_;
  TerminalClock clock_;
  TimerReading frozen_{};               // the reading last put into the BIOS data area
  int keyboard_polls_since_clock_ = 0;  // counted up to 2
  int64_t last_poll_ = 0, last_news_ = 0, last_flush_ = 0, last_input_ = 0;
  std::string lines_after_run_;
};

}  // namespace cvx
