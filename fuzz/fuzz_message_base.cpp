// A message base drawn from the input, exported whole (every board, one file, then a
// file per board) on the headless host. The base must come through unchanged and the
// run must end with a box, never a crash, a hang or a sanitizer report; without a key
// typed, the files per board must add up to the one file.
//
// Input: a flag byte, then for CONFIG.CV, MESSAGES.CV, MSGINFO.BBS, MSGIDX.BBS,
// MSGHDR.BBS and MSGTXT.BBS in turn a 16-bit little-endian size and that many bytes
// (fewer when the input ends). Flags:
//   bit 0  CONFIG.CV as given; otherwise it is made up to 3186 bytes and both of its
//          directories name the scratch directory
//   bit 1  -KLUDGE
//   bit 2  the files get lower-case names
//   bits 3-5  the screen: 80 x 25, 40 x 25, 132 x 60, 80 x 50, 75 x 17, 74 x 16, 20 x 5, 1 x 1
// Two bytes after the files, when there are any, type a key: Esc when the first has
// bit 7 set, otherwise "x", after 0 to 510 ticks more than the notices take (the second
// byte times two), so that it lands in the export or one of its boxes; a first byte of
// 0 types none. A third byte other than 0 makes that allocation of each run fail.
#include <sys/stat.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "shell/config_record.h"

namespace {

using cvx::fuzz::fail;

constexpr int file_count = 6;
const char* const upper_names[file_count] = {"CONFIG.CV",  "MESSAGES.CV", "MSGINFO.BBS",
                                             "MSGIDX.BBS", "MSGHDR.BBS",  "MSGTXT.BBS"};
const char* const lower_names[file_count] = {"config.cv",  "messages.cv", "msginfo.bbs",
                                             "msgidx.bbs", "msghdr.bbs",  "msgtxt.bbs"};
constexpr uint16_t screens[8][2] = {{80, 25}, {40, 25}, {132, 60}, {80, 50}, {75, 17}, {74, 16}, {20, 5}, {1, 1}};
constexpr uint32_t notices_ticks = (5 + 10) * 182 / 10;

// 255 only when the full-screen window could not be had for lack of memory.
void check_status(int status, const cvx::fuzz::RunSetup& setup) {
  if (status == 0 || status == 1 || (status == 255 && setup.failing_allocation != 0)) return;
  fail("an export with a usable command line ended with neither 0 nor 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string& dir = cvx::fuzz::sandbox();
  uint8_t flags = data[0];
  const char* const* names = (flags & 4) ? lower_names : upper_names;
  std::size_t at = 1;
  std::string files[file_count];
  for (int i = 0; i < file_count; ++i) {
    std::size_t length = 0;
    if (at + 2 <= size) length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
    at = at + 2 < size ? at + 2 : size;
    if (length > size - at) length = size - at;
    files[i].assign(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  cvx::fuzz::RunSetup setup;
  if (at + 2 <= size && data[at] != 0) {
    setup.key = (data[at] & 0x80) ? 0x011B : 0x2D78;
    setup.key_after_ticks = notices_ticks + 2u * data[at + 1];
  }
  if (at + 3 <= size) setup.failing_allocation = data[at + 2];
  std::string& config = files[0];
  if (!(flags & 1)) {
    if (dir.size() > cvx::config_layout::message_base_path_room) {
      fail("the scratch directory's name is too long for CONFIG.CV");
    }
    if (config.size() < cvx::config_layout::bytes) config.resize(cvx::config_layout::bytes, '\0');
    cvx::encode_config_paths(dir, -1, dir, -1, reinterpret_cast<uint8_t*>(config.data()));
  }

  cvx::fuzz::empty_directory(dir, nullptr, 0);
  for (int i = 0; i < file_count; ++i) {
    if (!cvx::fuzz::write_bytes(dir + "/" + names[i], files[i].data(), files[i].size())) fail("cannot write the base");
  }
  std::string out = dir + "/OUT/ALL.TXT";
  std::string out_dir = dir + "/OUT";
  if (::mkdir(out_dir.c_str(), 0755) != 0) fail("cannot make the output directory");
  ::setenv("CV", dir.c_str(), 1);

  const char* single[] = {"cvx", "EXPORT", "-B", "*", "-OUT", out.c_str(), "-KLUDGE"};
  const char* per_board[] = {"cvx", "EXPORT", "-B", "*", "-MULTIPLE", "-OUT", out.c_str(), "-KLUDGE"};
  int kludge = (flags & 2) ? 1 : 0;
  setup.columns = screens[(flags >> 3) & 7][0];
  setup.rows = screens[(flags >> 3) & 7][1];
  int single_status = cvx::fuzz::run_cvx(6 + kludge, single, setup);
  check_status(single_status, setup);
  std::string single_output = cvx::fuzz::read_bytes(out_dir + "/ALL.TXT");
  ::unlink((out_dir + "/ALL.TXT").c_str());
  int per_board_status = cvx::fuzz::run_cvx(7 + kludge, per_board, setup);
  check_status(per_board_status, setup);
  // Both modes read the same records in the same order, so the board files one after
  // another hold what the one file holds, up to the same error.
  if (setup.key == 0 && setup.failing_allocation == 0) {
    if (single_status != per_board_status) fail("the two output modes ended differently");
    std::string per_board_output = cvx::fuzz::concatenated_files(out_dir);
    if (single_output == "<missing>" ? !per_board_output.empty() : single_output != per_board_output) {
      fail("the files per board do not add up to the one file");
    }
  }

  for (int i = 0; i < file_count; ++i) {
    if (cvx::fuzz::read_bytes(dir + "/" + names[i]) != files[i]) fail("a BBS file changed");
  }
  return 0;
}
