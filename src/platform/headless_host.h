// The headless host: the PC model with nobody at it. Tests queue keys, move its
// clock and look at what the program wrote and did; runs without a terminal use it
// too, and then the boxes that report errors or help, and the errors' lines, go to
// standard error (every box on request).
//
// Its clock is virtual: it moves forward when the program looks at it, so a wait
// ends at once yet lasts its number of ticks. Each reading of the tick count moves it
// a sixteenth of a tick; a keyboard service or the end of a masked section moves it
// one fine tick (256 input clocks). While interrupts are masked it stands still.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace cvx {

struct PortWrite {
  uint16_t port;
  uint8_t value;
  bool operator==(const PortWrite&) const = default;
};

class HeadlessHost : public Host {
 public:
  void clock_read() override;
  void interrupts_unmasked() override;
  uint32_t timer_phase() override;
  void keyboard_service() override;
  bool real_time_clock(uint8_t* century, uint8_t* year, uint8_t* month, uint8_t* day) override;
  void port_written(uint16_t port, uint8_t value) override;
  void operator_text(const OperatorText& told) override;
};

// The one headless host, and a fresh start: the PC switched on again (pc_reset), the
// host's clock, keys and transcript emptied (its transcript stream, and whether it
// writes every box, kept), and the files read by an earlier run forgotten
// (forget_files_read). Tests set the geometry
// through the model (pc_set_text_mode).
HeadlessHost& headless_host();
void headless_reset();

// Keys, as BIOS entries (scan code << 8 | character). A key typed after n ticks
// reaches the BIOS buffer once the virtual clock has run n ticks from now, the way
// the keyboard interrupt would put it there: dropped when the buffer is full.
void headless_type_key(uint16_t entry, uint32_t after_ticks = 0);
void headless_type_text(const char* text);  // ordinary characters, scan codes from a US layout
std::size_t headless_keys_still_to_come();

// The clock: input clocks and ticks that have run since the last reset, and the
// phase (input clocks) within the current tick.
uint64_t headless_clocks_run();
uint32_t headless_ticks_run();
void headless_set_phase(uint32_t input_clocks);
void headless_advance_clocks(uint64_t input_clocks);

// Port writes, in order, since the last reset.
const std::vector<PortWrite>& headless_port_writes();
void headless_clear_port_writes();
// Called after every port write (after the model acted on it); for tests that
// want to look at the screen at given moments, such as each frame of an animation.
void headless_on_port_write(std::function<void(uint16_t, uint8_t)> observer);

// The real-time clock: a date in binary, or a clock that does not answer.
void headless_set_date(unsigned year, unsigned month, unsigned day);
void headless_set_clock_stopped();

// The transcript of every message box: kept here, and written to the stream in the
// operator's charset (nullptr: not written), standard error by default. Only the
// boxes that report errors or help are written unless every box is asked for. The
// errors' lines ("cvx: ...") are kept apart and always written, each after its box.
const std::string& headless_transcript();
const std::string& headless_error_lines();
void headless_set_transcript_stream(std::FILE* stream);
void headless_set_transcript_every_box(bool every_box);

}  // namespace cvx
