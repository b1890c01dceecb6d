// The EXPORT command line drawn from the input: the arguments after the command word
// are the input split at NUL bytes, the long options among them taken out first as
// the program takes them. The run works on a small fixed base in the scratch
// directory, which is also the current directory, so the output names stay inside it:
// separators in the arguments become "_" for the run, while the board file names are
// built from the output name as it was given. The base must come through unchanged,
// and a dry run must leave nothing but the base in the directory.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/criteria.h"
#include "export/export_engine.h"
#include "export/export_options.h"
#include "export/run_settings.h"
#include "fuzz_support.h"
#include "program/long_options.h"
#include "records/record_encoders.h"
#include "shell/config_record.h"

namespace {

using cvx::fuzz::fail;

constexpr int file_count = 6;
const char* const base_names[file_count] = {"CONFIG.CV",  "MESSAGES.CV", "MSGINFO.BBS",
                                            "MSGIDX.BBS", "MSGHDR.BBS",  "MSGTXT.BBS"};
std::string base_files[file_count];
constexpr std::size_t most_arguments = 64;

uint8_t* bytes_at(std::string* bytes, std::size_t at) { return reinterpret_cast<uint8_t*>(bytes->data() + at); }

// Boards 1 and 2 with three live messages, a deleted one and a reply link.
void make_base() {
  base_files[0].assign(cvx::config_layout::bytes, '\0');  // both directories empty: the current directory
  std::string& boards = base_files[1];
  boards.assign(2 * cvx::board_record_bytes, '\0');
  cvx::encode_board_record({"General Chat"}, bytes_at(&boards, 0));
  cvx::encode_board_record({"Sysop Corner"}, bytes_at(&boards, cvx::board_record_bytes));
  std::string& info = base_files[2];
  info.assign(cvx::msg_info_bytes, '\0');
  uint16_t active[cvx::board_count] = {2, 1};
  cvx::encode_msg_info(active, bytes_at(&info, 0));
  std::string& index = base_files[3];
  const uint16_t entries[][2] = {{1, 1}, {0xFFFF, 1}, {2, 2}, {3, 1}};
  index.assign(sizeof entries / sizeof entries[0] * cvx::msg_idx_entry_bytes, '\0');
  for (std::size_t e = 0; e < sizeof entries / sizeof entries[0]; ++e) {
    cvx::encode_index_entry(entries[e][0], static_cast<uint8_t>(entries[e][1]),
                            bytes_at(&index, e * cvx::msg_idx_entry_bytes));
  }
  std::string& headers = base_files[4];
  headers.assign(3 * cvx::msg_header_bytes, '\0');
  const char* froms[] = {"Pat Sample", "Lee Example", "Sam Placeholder"};
  const char* subjects[] = {"Hello", "Board news", "Re: Hello"};
  // Message 1 and message 3 answer each other.
  const uint16_t prev_replies[] = {0, 0, 1}, next_replies[] = {3, 0, 0};
  std::string& text = base_files[5];
  text.assign(3 * cvx::msg_text_block_bytes, '\0');
  const char* bodies[] = {"Hi all.\r\x01MSGID: 1\rBye.\r", "\x1b[1;33mNews\x1b[0m in\x8d\n colour.\r",
                          "A longer reply that goes on and on past the eightieth column, so that it has to wrap.\r"};
  for (uint16_t m = 0; m < 3; ++m) {
    cvx::HeaderFields fields;
    fields.number = static_cast<uint16_t>(m + 1);
    fields.prev_reply = prev_replies[m];
    fields.next_reply = next_replies[m];
    fields.first_block = m;
    fields.block_count = 1;
    fields.time_text = {"09:12"};
    fields.date_text = {"03-14-94"};
    fields.to_name = {"All"};
    fields.from_name = {froms[m]};
    fields.subject = {subjects[m]};
    cvx::encode_header(fields, bytes_at(&headers, m * std::size_t{cvx::msg_header_bytes}));
    cvx::encode_text_block(bodies[m], bytes_at(&text, m * std::size_t{cvx::msg_text_block_bytes}));
  }
}

// Every name in the directory, files of any kind and directories alike, sorted.
std::vector<std::string> entry_names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* entry = ::readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string& dir = cvx::fuzz::sandbox();
  make_base();
  for (int i = 0; i < file_count; ++i) {
    if (!cvx::fuzz::write_bytes(dir + "/" + base_names[i], base_files[i].data(), base_files[i].size())) {
      fail("cannot write the base");
    }
  }
  // The listing and a dry run's files go to standard output, which nobody reads here.
  if (!std::freopen("/dev/null", "w", stdout)) fail("cannot put standard output aside");
  // Only the scratch directory: no drive maps anywhere else.
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::string variable = std::string("CVX_DRIVE_") + drive;
    ::unsetenv(variable.c_str());
  }
  ::setenv("CV", dir.c_str(), 1);
  if (::chdir(dir.c_str()) != 0) fail("cannot enter the scratch directory");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> raw;
  std::string current;
  for (std::size_t i = 0; i < size && raw.size() < most_arguments; ++i) {
    if (data[i] == 0) {
      raw.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0 && raw.size() < most_arguments) raw.push_back(current);

  // The board file names from the output name as given, separators and all.
  std::vector<const char*> raw_argv;
  for (const std::string& a : raw) raw_argv.push_back(a.c_str());
  cvx::ExportCriteria parsed{};
  cvx::parse_export_arguments(static_cast<int>(raw_argv.size()), raw_argv.data(), &parsed);
  std::string board_name;
  for (int board : {1, 7, 200}) {
    cvx::make_board_file_name(parsed.output_name.c_str(), board, &board_name);
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03d", board);
    if (board_name.find(digits) == std::string::npos) fail("a board file name lacks its board number");
  }

  std::vector<std::string> safe = raw;
  for (std::string& a : safe) {
    for (char& c : a) {
      if (c == '/' || c == '\\') c = '_';
    }
  }
  std::vector<const char*> argv = {"cvx", "EXPORT"};
  for (const std::string& a : safe) argv.push_back(a.c_str());
  cvx::reset_run_settings();
  std::vector<const char*> dos_argv;
  std::string complaint;
  int status = 2;
  if (cvx::take_long_options(static_cast<int>(argv.size()), argv.data(), &cvx::run_settings(), &dos_argv, &complaint) ==
      0) {
    status = cvx::fuzz::run_cvx(static_cast<int>(dos_argv.size()), dos_argv.data());
  } else if (complaint.empty()) {
    fail("a command line was refused without saying why");
  }
  if (status != 0 && status != 1 && status != 2) fail("EXPORT ended with a status other than 0, 1 or 2");

  const std::string& dir = cvx::fuzz::sandbox();
  for (int i = 0; i < file_count; ++i) {
    if (cvx::fuzz::read_bytes(dir + "/" + base_names[i]) != base_files[i]) fail("a BBS file changed");
  }
  if (cvx::run_settings().dry_run) {
    std::vector<std::string> base(base_names, base_names + file_count);
    std::sort(base.begin(), base.end());
    if (entry_names(dir) != base) fail("a dry run left a name in the directory");
  }
  cvx::fuzz::empty_directory(dir, base_names, file_count);
  return 0;
}
