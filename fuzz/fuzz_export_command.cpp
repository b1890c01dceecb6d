// The EXPORT command line drawn from the input: the arguments after the command word
// are the input split at NUL bytes. The run works on a small fixed base in the scratch
// directory, which is also the current directory, so the output names stay inside it:
// separators in the arguments become "_" for the run, while the board file names are
// built from the output name as it was given. The base must come through unchanged.
#include <sys/stat.h>
#include <unistd.h>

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
#include "fuzz_support.h"

namespace {

using cvx::fuzz::fail;

constexpr int file_count = 6;
const char* const base_names[file_count] = {"CONFIG.CV",  "MESSAGES.CV", "MSGINFO.BBS",
                                            "MSGIDX.BBS", "MSGHDR.BBS",  "MSGTXT.BBS"};
std::string base_files[file_count];
constexpr std::size_t most_arguments = 64;

void put16(std::string* bytes, std::size_t at, unsigned value) {
  (*bytes)[at] = static_cast<char>(value & 0xFF);
  (*bytes)[at + 1] = static_cast<char>(value >> 8);
}

void put_field(std::string* bytes, std::size_t at, const char* text) {
  std::size_t n = std::strlen(text);
  (*bytes)[at] = static_cast<char>(n);
  bytes->replace(at + 1, n, text);
}

// Boards 1 and 2 with three live messages, a deleted one and a reply link.
void make_base() {
  std::string& config = base_files[0];
  config.assign(3186, '\0');  // both directories empty: the current directory
  std::string& boards = base_files[1];
  boards.assign(2 * 128, '\0');
  put_field(&boards, 0, "General Chat");
  put_field(&boards, 128, "Sysop Corner");
  std::string& info = base_files[2];
  info.assign(406, '\0');
  put16(&info, 6, 2);
  put16(&info, 8, 1);
  std::string& index = base_files[3];
  const unsigned entries[][2] = {{1, 1}, {0xFFFF, 1}, {2, 2}, {3, 1}};
  for (const auto& e : entries) {
    index.push_back(static_cast<char>(e[0] & 0xFF));
    index.push_back(static_cast<char>(e[0] >> 8));
    index.push_back(static_cast<char>(e[1]));
  }
  std::string& headers = base_files[4];
  headers.assign(3 * 187, '\0');
  const char* froms[] = {"Pat Sample", "Lee Example", "Sam Placeholder"};
  const char* subjects[] = {"Hello", "Board news", "Re: Hello"};
  for (unsigned m = 0; m < 3; ++m) {
    std::size_t h = m * 187;
    put16(&headers, h, m + 1);
    put16(&headers, h + 8, m);
    put16(&headers, h + 10, 1);
    put_field(&headers, h + 27, "09:12");
    put_field(&headers, h + 33, "03-14-94");
    put_field(&headers, h + 42, "All");
    put_field(&headers, h + 78, froms[m]);
    put_field(&headers, h + 114, subjects[m]);
  }
  put16(&headers, 4, 3);
  put16(&headers, 2 * 187 + 2, 1);
  std::string& text = base_files[5];
  text.assign(3 * 256, '\0');
  const char* bodies[] = {"Hi all.\r\x01MSGID: 1\rBye.\r", "\x1b[1;33mNews\x1b[0m in\x8d\n colour.\r",
                          "A longer reply that goes on and on past the eightieth column, so that it has to wrap.\r"};
  for (unsigned m = 0; m < 3; ++m) {
    std::size_t n = std::strlen(bodies[m]);
    text[m * 256] = static_cast<char>(n);
    text.replace(m * 256 + 1, n, bodies[m]);
  }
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
  int status = cvx::fuzz::run_cvx(static_cast<int>(argv.size()), argv.data());
  if (status != 0 && status != 1 && status != 2) fail("EXPORT ended with a status other than 0, 1 or 2");

  const std::string& dir = cvx::fuzz::sandbox();
  for (int i = 0; i < file_count; ++i) {
    if (cvx::fuzz::read_bytes(dir + "/" + base_names[i]) != base_files[i]) fail("a BBS file changed");
  }
  cvx::fuzz::empty_directory(dir, base_names, file_count);
  return 0;
}
