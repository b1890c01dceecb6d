/*
 * Runs a program in a forked child with its output captured in temporary files, and hands back the
 * exit status and both streams as strings. The shell and mkbase helpers end in the same run_binary
 * call. The captured files are read only once the child has been reaped, when its own writes are
 * complete.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "support/temp_files.h"

namespace cvx::test {

RunResult run_binary(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<EnvSetting>& env, const std::string& working_dir) {
  RunResult result;
  TempDir capture;
  std::string out_path = capture / "stdout", err_path = capture / "stderr";
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return result;
  if (child == 0) {
    // The directory changes before execv, so a relative program path is looked up from
    // working_dir. _exit leaves without running the exit handlers copied from the parent.
    if (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0) ::_exit(126);
    for (const EnvSetting& setting : env) {
      if (setting.value) ::setenv(setting.name.c_str(), setting.value, 1);
      else ::unsetenv(setting.name.c_str());
    }
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  // A signal can interrupt waitpid, which then returns -1; the wait starts again.
  while (::waitpid(child, &wait_status, 0) < 0) {
  }
  // A child killed by a signal has no exit code, so status keeps its initial value.
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

RunResult run_shell(const std::string& command, const std::string& working_dir) {
  return run_binary("/bin/sh", {"-c", command}, {}, working_dir);
}

int run_mkbase(const std::string& mkbase, const std::vector<std::string>& args) {
  RunResult made = run_binary(mkbase, args);
  if (made.status != 0) std::fprintf(stderr, "%s", made.err.c_str());
  return made.status;
}

// Extra arguments come first: with dir /t and subdir b, mkbase gets them, then /t/base.txt, then
// /t/b.
int run_mkbase(const std::string& mkbase, const std::string& dir, const std::string& description,
               const std::string& subdir, const std::vector<std::string>& extra_args) {
  std::string description_path = dir + "/base.txt";
  write_file(description_path, description);
  std::vector<std::string> args = extra_args;
  args.push_back(description_path);
  args.push_back(dir + "/" + subdir);
  return run_mkbase(mkbase, args);
}

}  // namespace cvx::test
