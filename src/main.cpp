// Picks the host and runs the program: the terminal host when an operator sits at a
// terminal (standard input and output both one, at least 80 x 20), the headless host
// otherwise, where the boxes that report errors or help go to standard error instead
// (every box with CVX_TRANSCRIPT=all), and for an export written onto that very
// terminal. --help and --version come before all that.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/out_file.h"
#include "platform/dos_names.h"
#include "platform/headless_host.h"
#include "platform/host_text.h"
#include "platform/out_of_memory.h"
#include "program/export_on_terminal.h"
#include "program/information.h"
#include "program/long_options.h"
#include "program/program.h"
#include "terminal/terminal_host.h"

namespace {

// The command line as the program sees it: a value typed in UTF-8 that code page 437
// can hold becomes those bytes, and so does each such name of a path that holds
// others (dos_names.h); anything else stays the bytes it is.
std::vector<std::string> dos_arguments(const std::vector<const char*>& argv) {
  std::vector<std::string> arguments;
  for (const char* given : argv) arguments.push_back(cvx::dos_form_of_value(given));
  return arguments;
}

// CVX_TRANSCRIPT: unset or empty for the boxes a script needs, "all" for every box.
bool take_transcript_setting() {
  const char* value = std::getenv("CVX_TRANSCRIPT");
  if (value == nullptr || *value == '\0') return true;
  if (std::strcmp(value, "all") != 0) return false;
  cvx::headless_set_transcript_every_box(true);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  cvx::end_run_when_new_fails();
  // A write that fails (a pipe whose reader has gone, a file past `ulimit -f`) is
  // reported like any other failed write, instead of ending the run without a word.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  int answered = cvx::answer_information_request(argc, argv);
  if (answered >= 0) return answered;
  cvx::take_operator_locale();
  // The long options go before anything is opened, and the DOS command line is what
  // is left.
  std::vector<const char*> dos_command_line;
  std::string complaint;
  if (cvx::take_long_options(argc, argv, &cvx::run_settings(), &dos_command_line, &complaint) != 0) {
    cvx::tell_command_line_refused(complaint);
    return cvx::exit_usage;
  }
  cvx::OutputText output_text;
  if (cvx::output_text_named(std::getenv("CVX_TEXT"), &output_text) != 0) {
    std::fputs("cvx: CVX_TEXT must be utf8 or cp437, or be unset\n", stderr);
    return cvx::exit_bad_environment;
  }
  if (cvx::run_settings().charset) output_text = *cvx::run_settings().charset;
  if (!take_transcript_setting()) {
    std::fputs("cvx: CVX_TRANSCRIPT must be all, or be unset\n", stderr);
    return cvx::exit_bad_environment;
  }
  cvx::set_output_text(output_text);
  std::vector<std::string> arguments = dos_arguments(dos_command_line);
  std::vector<const char*> dos_argv;
  for (const std::string& argument : arguments) dos_argv.push_back(argument.c_str());
  dos_argv.push_back(nullptr);

  // The listing and the dry run are for standard output, and an export onto the
  // terminal itself would be lost with the full screen: they draw no screen.
  const cvx::RunSettings& settings = cvx::run_settings();
  int dos_argc = static_cast<int>(arguments.size());
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !settings.list && !settings.dry_run &&
      !cvx::export_writes_on_terminal(dos_argc, dos_argv.data(), STDOUT_FILENO)) {
    // However the run ends from here, even inside the start (where the terminal
    // library ends the process itself when it finds no memory), the terminal is
    // given back.
    std::atexit(cvx::terminal_host_stop);
    cvx::set_out_of_memory_cleanup(cvx::terminal_host_stop);
    std::string reason;
    if (cvx::terminal_host_start(&reason) != 0) {
      std::fputs(cvx::in_operator_charset("cvx: " + reason + "\n").c_str(), stderr);
    }
  }
  int status = cvx::run_program(dos_argc, dos_argv.data());
  cvx::terminal_host_stop();
  return status;
}
