// What stands behind the PC model: the hardware and the interrupt handlers of a real
// PC. The headless host (tests, scripts) and the terminal host (ncurses) implement it.
#pragma once
#include <cstdint>

#include "platform/operator_text.h"

namespace cvx {

class Host {
 public:
  virtual ~Host() = default;

  // The program reads the tick count with interrupts on: bring it up to date.
  virtual void clock_read() = 0;
  // Interrupts are about to be masked, or have just been unmasked.
  virtual void interrupts_masked() {}
  virtual void interrupts_unmasked() {}
  // Input clocks since the current tick began, 0..65535, for the timer's count.
  virtual uint32_t timer_phase() = 0;
  // The program calls a keyboard service: do what the keyboard interrupt would have
  // done meanwhile (put typed keys into the BIOS buffer) and show what was drawn.
  virtual void keyboard_service() = 0;
  // Date from the real-time clock as BCD bytes; false when it does not answer.
  virtual bool real_time_clock(uint8_t* century, uint8_t* year, uint8_t* month, uint8_t* day) = 0;
  // A byte was written to an I/O port (after the model has acted on it).
  virtual void port_written(uint16_t /*port*/, uint8_t /*value*/) {}
  // The speaker bits of port 0x61 turned on or off.
  virtual void speaker(bool /*on*/) {}
  // The program tells the operator something (operator_text.h). Nobody may be
  // looking at the screen at all.
  virtual void operator_text(const OperatorText& /*text*/) {}
  // A file is about to be opened or created: what was drawn should be seen first.
  virtual void before_file_open() {}
  // Whether an operator watches the screen the program draws, which goes when the
  // run ends: what the run did is then told again after it.
  virtual bool screen_is_watched() const { return false; }
};

// The host in use; the headless host until another is installed.
Host& host();
void set_host(Host* new_host);  // nullptr goes back to the headless host

}  // namespace cvx
