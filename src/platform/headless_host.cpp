/*
 * Runs the PC model on a virtual clock: run_clocks turns input clocks into ticks in the BIOS data
 * area, and deliver_typed_keys moves keys that have come due into the BIOS buffer. The overrides
 * of Host call these as the program looks at the clock or the keyboard, while the headless_
 * functions let a test queue keys, move time and read back what was written. Everything works on
 * one static state record, which headless_reset replaces.
 */
#include "platform/headless_host.h"

#include <vector>

#include "platform/files_read.h"
#include "platform/host_text.h"
#include "platform/keyboard_layout.h"
#include "platform/operator_text.h"
#include "platform/pc.h"

namespace cvx {
namespace {

constexpr uint32_t clocks_per_tick = 65536;
constexpr uint32_t clocks_per_fine_tick = 256;
// How far one look at the tick count moves the clock: a program spinning on the
// tick count sees it change every sixteen looks.
constexpr uint32_t clocks_per_tick_read = clocks_per_tick / 16;

// at_clock is a moment on the state.clocks scale, not a delay.
struct TypedKey {
  uint64_t at_clock;
  uint16_t entry;
};

struct HeadlessState {
  uint64_t clocks = 0;  // input clocks run since the reset
  // Kept apart from clocks because headless_set_phase moves it alone, so it need not equal clocks
  // modulo a tick.
  uint32_t phase = 0;   // input clocks within the current tick
  // A vector, not a deque: an empty one takes no memory, and this record is made
  // before the run can say that there is none.
  std::vector<TypedKey> keys;
  std::vector<PortWrite> port_writes;
  std::function<void(uint16_t, uint8_t)> port_observer;
  bool clock_running = true;
  uint8_t rtc[4] = {0x20, 0x26, 0x12, 0x22};
  std::string transcript;
  std::string error_lines;
  std::FILE* transcript_stream = stderr;
  bool every_box = false;
};

HeadlessState state;
HeadlessHost the_host;

// Carries the part of a tick left over from call to call: at phase 65000, 4096 more clocks make
// 69096, which is one tick and a new phase of 3560.
void run_clocks(uint64_t n) {
  state.clocks += n;
  uint64_t phase = state.phase + n;
  uint32_t ticks_passed = static_cast<uint32_t>(phase / clocks_per_tick);
  state.phase = static_cast<uint32_t>(phase % clocks_per_tick);
  if (ticks_passed == 0) return;
  uint32_t ticks = bda_get32(bda::tick_count);
  // Counted one by one so that a wrap at midnight is noticed wherever it falls; the flag is set to
  // 1, not added to, however many midnights pass.
  for (uint32_t i = 0; i < ticks_passed; ++i) {
    if (++ticks >= ticks_per_day) {
      ticks = 0;
      bda_set8(bda::midnight_flag, 1);
    }
  }
  bda_set32(bda::tick_count, ticks);
}

void deliver_typed_keys() {
  // The queue is in order of time, so the first key not yet due ends the search. A key leaves the
  // queue whether or not the BIOS buffer had room for it.
  while (!state.keys.empty() && state.keys.front().at_clock <= state.clocks) {
    bios_store_key(state.keys.front().entry);
    state.keys.erase(state.keys.begin());
  }
}

}  // namespace

// Moves the time but delivers no keys; those that come due wait for the next keyboard service.
void HeadlessHost::clock_read() { run_clocks(clocks_per_tick_read); }

void HeadlessHost::interrupts_unmasked() { run_clocks(clocks_per_fine_tick); }

uint32_t HeadlessHost::timer_phase() { return state.phase; }

void HeadlessHost::keyboard_service() {
  // With interrupts masked the time stands still, yet keys already due are still delivered.
  if (!interrupts_are_masked()) run_clocks(clocks_per_fine_tick);
  deliver_typed_keys();
}

bool HeadlessHost::real_time_clock(uint8_t* century, uint8_t* year, uint8_t* month, uint8_t* day) {
  // A stopped clock leaves the caller's four bytes untouched.
  if (!state.clock_running) return false;
  *century = state.rtc[0];
  *year = state.rtc[1];
  *month = state.rtc[2];
  *day = state.rtc[3];
  return true;
}

void HeadlessHost::port_written(uint16_t port, uint8_t value) {
  // Recorded first, so an observer that looks at headless_port_writes finds this write last in the
  // list.
  state.port_writes.push_back({port, value});
  if (state.port_observer) state.port_observer(port, value);
}

namespace {
void write_to_stream(const std::string& text) {
  if (!state.transcript_stream) return;
  std::fputs(in_operator_charset(text).c_str(), state.transcript_stream);
  std::fflush(state.transcript_stream);
}
}  // namespace

void HeadlessHost::operator_text(const OperatorText& told) {
  std::string text = operator_lines_as_text(told.count, told.lines);
  state.transcript += text;
  // A script needs what went wrong, or why its command line was not taken; what went
  // well the exit status says.
  if (told.kind != OperatorTextKind::notice || state.every_box) write_to_stream(text);
  if (told.error_line) {
    std::string line = operator_error_line(told.error_line);
    state.error_lines += line;
    write_to_stream(line);
  }
}

HeadlessHost& headless_host() { return the_host; }

void headless_reset() {
  pc_reset();
  forget_files_read();
  // These two settings must be copied out before the record is replaced. The port observer is not,
  // so a test has to set it again after a reset.
  std::FILE* stream = state.transcript_stream;
  bool every_box = state.every_box;
  state = HeadlessState{};
  state.transcript_stream = stream;
  state.every_box = every_box;
}

// Inserted behind keys due at the same moment, which keeps typing order. With 1000 clocks run, a
// key after 2 ticks is due at 132072.
void headless_type_key(uint16_t entry, uint32_t after_ticks) {
  uint64_t at = state.clocks + static_cast<uint64_t>(after_ticks) * clocks_per_tick;
  auto it = state.keys.begin();
  while (it != state.keys.end() && it->at_clock <= at) ++it;
  state.keys.insert(it, {at, entry});
  if (after_ticks == 0) deliver_typed_keys();
}

void headless_type_text(const char* text) {
  // Each key is due at once and goes straight to the BIOS buffer, so text longer than its free
  // room loses its end.
  for (const char* p = text; *p; ++p) headless_type_key(bios_entry_for_char(static_cast<uint8_t>(*p)));
}

std::size_t headless_keys_still_to_come() { return state.keys.size(); }

uint64_t headless_clocks_run() { return state.clocks; }
// Derived from the clocks run, not from the BIOS count: after headless_set_phase(65535), one more
// clock moves that count while this still gives 0.
uint32_t headless_ticks_run() { return static_cast<uint32_t>(state.clocks / clocks_per_tick); }
void headless_set_phase(uint32_t input_clocks) { state.phase = input_clocks % clocks_per_tick; }
void headless_advance_clocks(uint64_t input_clocks) {
  run_clocks(input_clocks);
  deliver_typed_keys();
}

const std::vector<PortWrite>& headless_port_writes() { return state.port_writes; }
void headless_clear_port_writes() { state.port_writes.clear(); }
void headless_on_port_write(std::function<void(uint16_t, uint8_t)> observer) {
  state.port_observer = std::move(observer);
}

// Also starts a stopped clock again. The year is split into two BCD bytes, so 1994 becomes 0x19
// and 0x94.
void headless_set_date(unsigned year, unsigned month, unsigned day) {
  state.clock_running = true;
  state.rtc[0] = bcd_byte(year / 100);
  state.rtc[1] = bcd_byte(year % 100);
  state.rtc[2] = bcd_byte(month);
  state.rtc[3] = bcd_byte(day);
}

void headless_set_clock_stopped() { state.clock_running = false; }

const std::string& headless_transcript() { return state.transcript; }
const std::string& headless_error_lines() { return state.error_lines; }
void headless_set_transcript_stream(std::FILE* stream) { state.transcript_stream = stream; }
void headless_set_transcript_every_box(bool every_box) { state.every_box = every_box; }

}  // namespace cvx
