// What the fuzz targets share: a scratch directory of their own, whole-file reads and
// writes, and stopping loudly when a run breaks a rule.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace cvx::fuzz {

// A fresh directory for this process (on /dev/shm when there is one), removed at exit.
const std::string& sandbox();

bool write_bytes(const std::string& path, const void* data, std::size_t n);
// The whole file, or "<missing>" when it cannot be read.
std::string read_bytes(const std::string& path);
// The regular files of the directory, in the order of their names, one after another.
std::string concatenated_files(const std::string& dir);
// Removes every entry of the directory (and what is under it) except the names kept.
void empty_directory(const std::string& dir, const char* const* keep, int keep_count);

// Reports a broken rule on stderr and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);

// How a run is set up on the headless host.
struct RunSetup {
  uint16_t columns = 80;
  uint16_t rows = 25;
  uint16_t key = 0;                 // a BIOS key entry typed once the clock has run...
  uint32_t key_after_ticks = 0;     // ...this many ticks; 0: no key
  unsigned failing_allocation = 0;  // this allocation of the run fails; 0: none
};

// Runs the program as `cvx` with these arguments on a fresh headless host set up so,
// the export criteria cleared and no transcript; its exit status. The screen and all
// of video memory, filled with a pattern first, and the cursor must be as they were
// when the program ends.
int run_cvx(int argc, const char* const* argv, const RunSetup& setup = RunSetup{});

}  // namespace cvx::fuzz
