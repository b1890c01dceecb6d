// Running a built program as an operator's script would: standard input from
// /dev/null, standard output and error collected, the exit status returned.
#pragma once
#include <string>
#include <vector>

namespace cvx::test {

struct EnvSetting {
  std::string name;
  const char* value;  // nullptr: the variable is removed
};

struct RunResult {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

RunResult run_binary(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<EnvSetting>& env = {}, const std::string& working_dir = "");

// A command line of the shell (sh -c), run as run_binary runs a program.
RunResult run_shell(const std::string& command, const std::string& working_dir = "");

// Runs mkbase with the arguments; its status (0 when the base was written), and what
// it said on standard error when it failed.
int run_mkbase(const std::string& mkbase, const std::vector<std::string>& args);
// Writes the description into `dir`/base.txt and runs mkbase on it into `dir`/`subdir`.
int run_mkbase(const std::string& mkbase, const std::string& dir, const std::string& description,
               const std::string& subdir, const std::vector<std::string>& extra_args);

// The smallest base worth exporting: one board, one message.
inline constexpr const char one_message_base[] = R"(
board 1 "General Chat"
message 1 1
  from "Pat Sample"
  subject "Hello"
  line "Hi there."
end
)";

#ifdef CVX_BINARY_DIR
inline const std::string cvx_binary = CVX_BINARY_DIR "/cvx";
inline int make_base(const std::string& dir, const std::string& description, const std::string& subdir = "bbs",
                     const std::vector<std::string>& extra_args = {}) {
  return run_mkbase(CVX_BINARY_DIR "/mkbase", dir, description, subdir, extra_args);
}
#ifdef CVX_SOURCE_DIR
// The bundled sample base written into `path` as `make run` writes it: its
// installation on drive C:, which a run maps to `path` with CVX_DRIVE_C.
inline int make_sample_base(const std::string& path) {
  return run_mkbase(CVX_BINARY_DIR "/mkbase", {"--dos-root", "C:\\", CVX_SOURCE_DIR "/samples/sample-base.txt", path});
}
#endif
#endif

}  // namespace cvx::test
