// cvx_bench: times the export of the largest message base against the raw I/O floor.
//
//   cvx_bench --cvx PATH --mkbase PATH --floor PATH --work DIR [--rounds N] [--no-terminal]
//             [--baseline PATH] [--sample DESCRIPTION] [--idle-only]
//
// --baseline names another build of cvx (say, before a change) that runs in the same
// rounds, so that the two are compared under the same conditions. --sample names the
// sample base's description, whose export's peak memory is then measured too.
//
// The bases (32767, 8000 and 1000 messages over 200 boards, the same text per message,
// and one of 32767 messages whose text reaches the last block a message can reach)
// are written once into DIR and kept while mkbase stays the same. After one warm-up
// run of everything, each round runs every case once, the order turning from round
// to round, so that a slow moment of the machine falls on all cases alike. Ratios are
// the medians of the ratios within each round.
//
// Internal: cvx_bench --time-child RESULT_FILE PROGRAM ARGS... runs the program on the
// terminal it was given and writes its wall time, peak memory, exit status and the
// monotonic time it ended into RESULT_FILE (and its process id into RESULT_FILE.pid
// while it runs).
//
// Last, a box waiting in tmux: wake-ups a second and CPU while the general help waits,
// and how soon a key ends it.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int board_total = 200;
constexpr long largest_base = 32767;
constexpr long text_bytes_largest = 16 * 1000 * 1000;
constexpr unsigned long long seed = 7;

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  int status = 0;
};

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "cvx_bench: %s\n", what.c_str());
  std::exit(1);
}

// Runs a program with its standard streams on files (so cvx runs headless), in a
// directory, with CV set when given and CVX_TEXT only when given (and the archives'
// fsyncs left out when asked: CVX_UNSAFE_NO_FSYNC, for this measure alone); waits for
// it and takes its resource use.
Run run_program(const std::vector<std::string>& argv, const std::string& cwd, const std::string& cv,
                const std::string& stderr_path, const std::string& text = "", bool no_fsync = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  double start = now_seconds();
  pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (!cv.empty()) setenv("CV", cv.c_str(), 1);
    if (text.empty()) unsetenv("CVX_TEXT");
    else setenv("CVX_TEXT", text.c_str(), 1);
    if (no_fsync) setenv("CVX_UNSAFE_NO_FSYNC", "1", 1);
    else unsetenv("CVX_UNSAFE_NO_FSYNC");
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) fail("wait4 failed");
  Run run;
  run.seconds = now_seconds() - start;
  run.peak_kib = usage.ru_maxrss;
  run.status = status;
  return run;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

long long file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string file_stamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) fail("cannot find " + path);
  return std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

void make_directory(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) fail("cannot make " + path);
}

struct Base {
  long messages = 0;
  std::string dir;
  long long bytes = 0;  // of its five files
};

// A base of this many messages with the largest base's text per message, written
// again only when mkbase or its arguments changed.
// With reach_last_block, the base at the format's limit (mkbase --reach-last-block).
Base make_base(const std::string& mkbase, const std::string& work, long messages, bool reach_last_block = false) {
  Base base;
  base.messages = messages;
  base.dir = work + (reach_last_block ? "/base-limit-" : "/base-") + std::to_string(messages);
  long text_bytes = static_cast<long>(static_cast<long long>(text_bytes_largest) * messages / largest_base);
  std::vector<std::string> argv = {mkbase,         "--generate",
                                   "--messages",   std::to_string(messages),
                                   "--boards",     std::to_string(board_total),
                                   "--seed",       std::to_string(seed),
                                   "--text-bytes", std::to_string(text_bytes),
                                   base.dir};
  if (reach_last_block) argv.insert(argv.end() - 1, "--reach-last-block");
  std::string stamp = file_stamp(mkbase);
  for (const std::string& a : argv) stamp += " " + a;
  std::string stamp_path = base.dir + ".stamp";
  if (read_text(stamp_path) != stamp) {
    Run run = run_program(argv, "", "", work + "/mkbase.err");
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
      fail("mkbase failed: " + read_text(work + "/mkbase.err"));
    if (!write_text(stamp_path, stamp)) fail("cannot write " + stamp_path);
  }
  for (const char* name : {"MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"}) {
    long long size = file_size(base.dir + "/" + name);
    if (size < 0) fail("base file missing: " + base.dir + "/" + name);
    base.bytes += size;
  }
  return base;
}

// The sample base from its description, written again when mkbase or it changed.
std::string make_sample_base(const std::string& mkbase, const std::string& work, const std::string& description) {
  std::string dir = work + "/base-sample";
  std::string stamp = file_stamp(mkbase) + " " + file_stamp(description);
  std::string stamp_path = dir + ".stamp";
  if (read_text(stamp_path) != stamp) {
    Run run = run_program({mkbase, description, dir}, "", "", work + "/mkbase.err");
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
      fail("mkbase failed: " + read_text(work + "/mkbase.err"));
    if (!write_text(stamp_path, stamp)) fail("cannot write " + stamp_path);
  }
  return dir;
}

struct Case {
  std::string name;
  std::vector<std::string> argv;
  std::string cwd;
  std::string cv;
  long messages = 0;
  std::vector<Run> runs;
  std::string output_dir;       // emptied before every run
  std::string text = "";        // CVX_TEXT
  bool no_fsync = false;        // an archive put in place without its fsyncs
  std::string fresh_tree = "";  // removed with all it holds before every run (a maildir)
};

// A maildir of an earlier run, so that each run makes a new one.
void remove_tree(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (!d) {
    unlink(path.c_str());
    return;
  }
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") remove_tree(path + "/" + name);
  }
  closedir(d);
  rmdir(path.c_str());
}

// Every run writes new files: emptying files left by the run before would add the
// file system's work for the truncation (ext4 also starts writing such a file out
// when it is closed) to whichever case happens to find old files.
void empty_directory(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") unlink((dir + "/" + name).c_str());
  }
  closedir(d);
}

Run run_case(const Case& c, const std::string& stderr_path) {
  if (!c.output_dir.empty()) empty_directory(c.output_dir);
  if (!c.fresh_tree.empty()) remove_tree(c.fresh_tree);
  return run_program(c.argv, c.cwd, c.cv, stderr_path, c.text, c.no_fsync);
}

void check_run(const Case& c, const Run& run, const std::string& stderr_path) {
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    fail(c.name + " ended with status " + std::to_string(run.status) + ": " + read_text(stderr_path));
  }
  // Headless, every box is also written to standard error; an error box means the
  // export did not run to its end.
  std::string said = read_text(stderr_path);
  if (said.find("ERROR") != std::string::npos) fail(c.name + " reported: " + said);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::vector<double> seconds_of(const Case& c) {
  std::vector<double> s;
  for (const Run& r : c.runs) s.push_back(r.seconds);
  return s;
}

long peak_of(const Case& c) {
  long peak = 0;
  for (const Run& r : c.runs) peak = std::max(peak, r.peak_kib);
  return peak;
}

double median_ratio(const Case& a, const Case& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.runs.size() && i < b.runs.size(); ++i)
    r.push_back(a.runs[i].seconds / b.runs[i].seconds);
  return median(r);
}

void print_row(const Case& c, long long output_bytes) {
  std::vector<double> s = seconds_of(c);
  double m = median(s);
  std::printf("%-30s %8.1f %8.1f %8.1f %10.0f %8.1f %8.2f\n", c.name.c_str(), m * 1e3,
              *std::min_element(s.begin(), s.end()) * 1e3, *std::max_element(s.begin(), s.end()) * 1e3,
              static_cast<double>(c.messages) / m, static_cast<double>(output_bytes) / 1e6 / m,
              static_cast<double>(peak_of(c)) / 1024.0);
}

const char* verdict(bool holds) { return holds ? "holds" : "MISSED"; }

// ---- the terminal host in tmux ------------------------------------------------------

int time_child(int argc, char** argv) {
  // argv: --time-child RESULT PROGRAM ARGS...
  if (argc < 4) return 2;
  double start = now_seconds();
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  std::string pid_file = std::string(argv[2]) + ".pid";
  if (!write_text(pid_file + ".part", std::to_string(pid) + "\n") ||
      rename((pid_file + ".part").c_str(), pid_file.c_str()) != 0) {
    return 1;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  double ended = now_seconds();
  double seconds = ended - start;
  char ended_text[32];
  std::snprintf(ended_text, sizeof ended_text, "%.6f", ended);
  std::string text = std::to_string(seconds) + " " + std::to_string(usage.ru_maxrss) + " " + std::to_string(status) +
                     " " + ended_text + "\n";
  std::string partial = std::string(argv[2]) + ".part";
  if (!write_text(partial, text)) return 1;
  return rename(partial.c_str(), argv[2]) == 0 ? 0 : 1;
}

std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) {
    if (ch == '\'') q += "'\\''";
    else q += ch;
  }
  return q + "'";
}

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// Runs a tmux command line; false when tmux failed. Ending a session that has already
// gone is no fault, so that result may be dropped.
bool tmux_command(const std::string& arguments) { return std::system(("tmux " + arguments).c_str()) == 0; }

// One run of cvx on an 80 x 25 tmux terminal. A control client presses Space every
// few milliseconds, so that each box ends as soon as it is up instead of after its
// wait; keys that reach the export itself are thrown away by it.
bool run_in_tmux(const std::string& self, const Case& c, const std::string& work, Run* run) {
  std::string session = "cvx-bench-" + std::to_string(getpid());
  std::string result = work + "/tmux-result";
  unlink(result.c_str());
  if (!c.output_dir.empty()) empty_directory(c.output_dir);
  std::string command = "cd ";
  command += shell_quote(c.cwd);
  command += " && CV=";
  command += shell_quote(c.cv);
  command += " exec ";
  command += shell_quote(self);
  command += " --time-child ";
  command += shell_quote(result);
  for (const std::string& a : c.argv) {
    command += ' ';
    command += shell_quote(a);
  }
  std::string start = "tmux new-session -d -s ";
  start += session;
  start += " -x 80 -y 25 ";
  start += shell_quote(command);
  if (std::system(start.c_str()) != 0) return false;
  std::string attach = "tmux -C attach -t " + session + " >/dev/null 2>&1";
  FILE* control = popen(attach.c_str(), "w");
  double deadline = now_seconds() + 120;
  while (file_size(result) < 0 && now_seconds() < deadline) {
    if (control) {
      std::fprintf(control, "send-keys -t %s Space\n", session.c_str());
      std::fflush(control);
    }
    usleep(3000);
  }
  if (control) pclose(control);
  tmux_command("kill-session -t " + session + " >/dev/null 2>&1");
  std::istringstream in(read_text(result));
  if (!(in >> run->seconds >> run->peak_kib >> run->status)) return false;
  return WIFEXITED(run->status) && WEXITSTATUS(run->status) == 0;
}

// What the kernel counts for a process: CPU time (ns) and context switches, each a
// time it stopped running (nearly all of them to sleep, then to be woken).
struct ProcessCounts {
  double cpu_ns = 0;
  long long switches = 0;
};

bool process_counts(pid_t pid, ProcessCounts* counts) {
  std::string proc = "/proc/" + std::to_string(pid);
  std::istringstream schedstat(read_text(proc + "/schedstat"));
  if (!(schedstat >> counts->cpu_ns)) return false;
  std::istringstream status(read_text(proc + "/status"));
  counts->switches = 0;
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      counts->switches += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
  }
  return true;
}

bool screen_shows(const std::string& session, const std::string& text) {
  FILE* pane = popen(("tmux capture-pane -p -t " + session + " 2>/dev/null").c_str(), "r");
  if (!pane) return false;
  std::string screen;
  char buffer[4096];
  while (std::size_t got = fread(buffer, 1, sizeof buffer, pane)) screen.append(buffer, got);
  pclose(pane);
  return screen.find(text) != std::string::npos;
}

bool wait_for_screen(const std::string& session, const std::string& text) {
  for (double deadline = now_seconds() + 30; now_seconds() < deadline; usleep(20000)) {
    if (screen_shows(session, text)) return true;
  }
  return false;
}

struct IdleFigures {
  double wakeups_per_second = 0;
  double cpu_percent = 0;
  double key_ms = 0;  // from the key sent to the program's end
};

// cvx alone in tmux at 80 x 25: past the two notices to the general help, which waits
// a minute; its wake-ups and CPU over a few seconds there, then the key ends it.
bool measure_idle(const std::string& self, const std::string& cvx, const std::string& work, double seconds,
                  const char* ending_key, IdleFigures* figures) {
  std::string session = "cvx-idle-" + std::to_string(getpid());
  std::string result = work + "/idle-result";
  unlink(result.c_str());
  unlink((result + ".pid").c_str());
  std::string command = "exec " + shell_quote(self) + " --time-child " + shell_quote(result) + " " + shell_quote(cvx);
  std::string start = "tmux new-session -d -s " + session + " -x 80 -y 25 " + shell_quote(command);
  if (std::system(start.c_str()) != 0) return false;
  auto keys = [&](const char* key) { return tmux_command("send-keys -t " + session + " " + key); };
  bool ok = wait_for_screen(session, "Public Beta Release");
  ok = ok && keys("Space");
  ok = ok && wait_for_screen(session, "*NOTICE*");
  ok = ok && keys("Space");
  ok = ok && wait_for_screen(session, "Help Information");
  pid_t pid = static_cast<pid_t>(std::atol(read_text(result + ".pid").c_str()));
  ProcessCounts before, after;
  if (ok && pid > 0) {
    usleep(500000);  // past the drawing of the box
    double from = now_seconds();
    ok = process_counts(pid, &before);
    usleep(static_cast<useconds_t>(seconds * 1e6));
    double to = now_seconds();
    ok = ok && process_counts(pid, &after);
    figures->wakeups_per_second = static_cast<double>(after.switches - before.switches) / (to - from);
    figures->cpu_percent = (after.cpu_ns - before.cpu_ns) / ((to - from) * 1e9) * 100;
  }
  double sent = now_seconds();
  keys(ending_key);
  for (double deadline = sent + 10; file_size(result) < 0 && now_seconds() < deadline;) usleep(1000);
  tmux_command("kill-session -t " + session + " >/dev/null 2>&1");
  double run_seconds = 0, ended = 0;
  long peak = 0;
  int status = 0;
  std::istringstream in(read_text(result));
  if (!(in >> run_seconds >> peak >> status >> ended)) return false;
  figures->key_ms = (ended - sent) * 1e3;
  return ok;
}

// A box that waits: four runs, two ended by Space and two by Esc (which the terminal
// library holds back a moment, in case an escape sequence follows), the worst of each.
void report_idle(const std::string& self, const std::string& cvx, const std::string& work) {
  IdleFigures worst;
  double worst_esc_ms = 0;
  int idle_runs = 4;
  for (int i = 0; i < idle_runs; ++i) {
    IdleFigures figures;
    bool esc = i % 2 == 1;
    if (!measure_idle(self, cvx, work, 5.0, esc ? "Escape" : "Space", &figures)) {
      fail("the waiting box in tmux could not be measured");
    }
    worst.wakeups_per_second = std::max(worst.wakeups_per_second, figures.wakeups_per_second);
    worst.cpu_percent = std::max(worst.cpu_percent, figures.cpu_percent);
    if (esc) worst_esc_ms = std::max(worst_esc_ms, figures.key_ms);
    else worst.key_ms = std::max(worst.key_ms, figures.key_ms);
  }
  std::printf("a box waiting in tmux (the general help), 5 s each, worst of %d runs:\n", idle_runs);
  std::printf("  wake-ups %.1f a second (target 40: %s), CPU %.3f %% of a core (target 0.5 %%: %s)\n",
              worst.wakeups_per_second, verdict(worst.wakeups_per_second <= 40), worst.cpu_percent,
              verdict(worst.cpu_percent <= 0.5));
  std::printf("  key to the program's end: Space %.1f ms, Esc %.1f ms (target for the box: 20 ms: %s)\n", worst.key_ms,
              worst_esc_ms, verdict(worst.key_ms <= 20 && worst_esc_ms <= 20));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--time-child") == 0) return time_child(argc, argv);
  signal(SIGPIPE, SIG_IGN);

  std::string cvx, mkbase, floor, work, baseline, sample;
  int rounds = 11;
  bool terminal = true;
  bool idle_only = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail("missing value after " + a);
      return argv[++i];
    };
    if (a == "--cvx") cvx = value();
    else if (a == "--mkbase") mkbase = value();
    else if (a == "--floor") floor = value();
    else if (a == "--work") work = value();
    else if (a == "--rounds") rounds = std::atoi(value().c_str());
    else if (a == "--no-terminal") terminal = false;
    else if (a == "--idle-only") idle_only = true;
    else if (a == "--baseline") baseline = value();
    else if (a == "--sample") sample = value();
    else fail("unknown argument " + a);
  }
  if (cvx.empty() || mkbase.empty() || floor.empty() || work.empty() || rounds < 1) {
    std::fprintf(stderr,
                 "usage: cvx_bench --cvx PATH --mkbase PATH --floor PATH --work DIR [--rounds N] [--no-terminal]\n"
                 "                 [--baseline PATH] [--sample DESCRIPTION] [--idle-only]\n");
    return 2;
  }
  char resolved[4096];
  if (!realpath(work.c_str(), resolved)) {
    make_directory(work);
    if (!realpath(work.c_str(), resolved)) fail("cannot find " + work);
  }
  work = resolved;
  for (std::string* p : {&cvx, &mkbase, &floor, &baseline, &sample}) {
    if (p->empty()) continue;
    if (!realpath(p->c_str(), resolved)) fail("cannot find " + *p);
    *p = resolved;
  }
  char self[4096];
  ssize_t self_length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (self_length <= 0) fail("cannot find this program");
  self[self_length] = '\0';
  if (idle_only) {
    if (!have_tmux()) fail("tmux not found");
    report_idle(self, cvx, work);
    return 0;
  }

  std::vector<Base> bases;
  for (long messages : {1000L, 8000L, largest_base}) bases.push_back(make_base(mkbase, work, messages));
  const Base& largest = bases.back();
  Base limit = make_base(mkbase, work, largest_base, true);

  std::string single_dir = work + "/out-single", multi_dir = work + "/out-multi", floor_dir = work + "/out-floor";
  for (const std::string* d : {&single_dir, &multi_dir, &floor_dir}) make_directory(*d);
  std::string err = work + "/run.err";

  // The single-file export of the largest base sets how much the floor writes.
  Case single{"single file (-B *)",
              {cvx, "EXPORT", "-B", "*", "-OUT", "ALL.TXT"},
              single_dir,
              largest.dir,
              largest.messages,
              {},
              single_dir};
  Run first = run_case(single, err);
  check_run(single, first, err);
  long long output_bytes = file_size(single_dir + "/ALL.TXT");
  if (output_bytes <= 0) fail("the export wrote nothing");

  Case multi{"per board (-B * -MULTIPLE)",
             {cvx, "EXPORT", "-B", "*", "-MULTIPLE", "-OUT", "BOARD.TXT"},
             multi_dir,
             largest.dir,
             largest.messages,
             {},
             multi_dir};
  Case floor_case{"floor (read once, write once)",
                  {floor, largest.dir, floor_dir + "/FLOOR.TXT", std::to_string(output_bytes)},
                  "",
                  "",
                  largest.messages,
                  {},
                  floor_dir};
  std::string pattern_dir = work + "/out-pattern";
  make_directory(pattern_dir);
  Case pattern{"reads and writes alone",
               {floor, "--pattern", largest.dir, pattern_dir + "/PATTERN.TXT", std::to_string(output_bytes)},
               "",
               "",
               largest.messages,
               {},
               pattern_dir};
  Case small_pattern{"same with the small buffers",
                     {floor, "--pattern-small", largest.dir, pattern_dir + "/SMALL.TXT", std::to_string(output_bytes)},
                     "",
                     "",
                     largest.messages,
                     {},
                     pattern_dir};
  std::string empty_dir = work + "/out-empty";
  make_directory(empty_dir);
  Case empty{
      "no board (start and end only)", {cvx, "EXPORT", "-OUT", "NONE.TXT"}, empty_dir, largest.dir, 0, {}, empty_dir};
  std::vector<Case> scale;
  for (const Base& b : bases) {
    if (b.messages == largest.messages) continue;
    std::string dir = work + "/out-" + std::to_string(b.messages);
    make_directory(dir);
    scale.push_back({std::to_string(b.messages) + " messages, single file",
                     {cvx, "EXPORT", "-B", "*", "-OUT", "ALL.TXT"},
                     dir,
                     b.dir,
                     b.messages,
                     {},
                     dir});
  }

  std::string utf8_dir = work + "/out-utf8";
  make_directory(utf8_dir);
  Case utf8 = single;
  utf8.name = "single file in UTF-8";
  utf8.cwd = utf8.output_dir = utf8_dir;
  utf8.text = "utf8";

  // The archive formats beside the UTF-8 text export they are held to.
  std::string mbox_dir = work + "/out-mbox", jsonl_dir = work + "/out-jsonl";
  make_directory(mbox_dir);
  make_directory(jsonl_dir);
  Case mbox{"single file as mbox",
            {cvx, "EXPORT", "-B", "*", "-OUT", "ALL.MBOX", "--format=mbox"},
            mbox_dir,
            largest.dir,
            largest.messages,
            {},
            mbox_dir};
  Case jsonl{"single file as JSON Lines",
             {cvx, "EXPORT", "-B", "*", "-OUT", "ALL.JSONL", "--format=jsonl"},
             jsonl_dir,
             largest.dir,
             largest.messages,
             {},
             jsonl_dir};

  // The full export with its rename, without the fsyncs (their cost is told on its
  // own), against today's export when there is a baseline; and the rename over last
  // night's mailbox, the file kept from run to run as a cron job finds it.
  Case mbox_no_sync = mbox, jsonl_no_sync = jsonl, mbox_over = mbox;
  mbox_no_sync.name = "mbox without fsync";
  jsonl_no_sync.name = "JSON Lines without fsync";
  mbox_over.name = "mbox over last night's";
  mbox_no_sync.no_fsync = jsonl_no_sync.no_fsync = true;
  mbox_no_sync.cwd = mbox_no_sync.output_dir = work + "/out-mbox-no-sync";
  jsonl_no_sync.cwd = jsonl_no_sync.output_dir = work + "/out-jsonl-no-sync";
  mbox_over.cwd = work + "/out-mbox-over";
  mbox_over.output_dir = "";
  for (const Case* c : {&mbox_no_sync, &jsonl_no_sync, &mbox_over}) make_directory(c->cwd);

  // --update of last night's archive with nothing new: the archive read back and
  // every message's body digested, nothing written. The first (warm-up) run makes it.
  Case mbox_update = mbox, jsonl_update = jsonl;
  mbox_update.name = "mbox --update, nothing new";
  jsonl_update.name = "JSON Lines --update, nothing new";
  mbox_update.argv.push_back("--update");
  jsonl_update.argv.push_back("--update");
  mbox_update.cwd = work + "/out-mbox-update";
  jsonl_update.cwd = work + "/out-jsonl-update";
  mbox_update.output_dir = jsonl_update.output_dir = "";
  for (const Case* c : {&mbox_update, &jsonl_update}) make_directory(c->cwd);
  // A maildir made anew every run, and the floor that writes the same files with the
  // same bytes and the same fsyncs, copied from the pattern a first run made.
  std::string maildir_dir = work + "/out-maildir";
  make_directory(maildir_dir);
  Case maildir{"maildir, new every run",
               {cvx, "EXPORT", "-B", "*", "-OUT", "Maildir", "--format=maildir"},
               maildir_dir,
               largest.dir,
               largest.messages,
               {},
               ""};
  maildir.fresh_tree = maildir_dir + "/Maildir";
  std::string maildir_pattern = work + "/maildir-pattern";
  remove_tree(maildir_pattern);
  Run made =
      run_program({cvx, "EXPORT", "-B", "*", "-OUT", maildir_pattern, "--format=maildir"}, work, largest.dir, err);
  if (!WIFEXITED(made.status) || WEXITSTATUS(made.status) != 0) fail("the maildir pattern could not be made");
  Case maildir_floor{"maildir floor (files, fsyncs)",
                     {floor, "--maildir", maildir_pattern, maildir_dir + "/Floor"},
                     "",
                     "",
                     largest.messages,
                     {},
                     ""};
  maildir_floor.fresh_tree = maildir_dir + "/Floor";

  // One board of the largest base: a selection too small to pay for reading the base
  // into memory. Board 1 holds about 1/200 of the messages.
  std::string one_dir = work + "/out-one";
  make_directory(one_dir);
  Case one{"one board (-B 1)",
           {cvx, "EXPORT", "-B", "1", "-OUT", "ONE.TXT"},
           one_dir,
           largest.dir,
           largest.messages / board_total,
           {},
           one_dir};
  // The base at the format's limit: for the peak memory a run can take.
  std::string limit_dir = work + "/out-limit";
  make_directory(limit_dir);
  Case at_limit{"format's limit (-B *)",
                {cvx, "EXPORT", "-B", "*", "-OUT", "ALL.TXT"},
                limit_dir,
                limit.dir,
                limit.messages,
                {},
                limit_dir};

  std::vector<Case*> cases = {&floor_case, &pattern,      &small_pattern, &single,       &utf8,    &mbox,
                              &jsonl,      &mbox_no_sync, &jsonl_no_sync, &mbox_over,    &multi,   &one,
                              &empty,      &at_limit,     &mbox_update,   &jsonl_update, &maildir, &maildir_floor};
  for (Case& c : scale) cases.push_back(&c);
  std::string sample_dir = work + "/out-sample";
  Case sample_case{
      "sample base (-B *)", {cvx, "EXPORT", "-B", "*", "-OUT", "SAMPLE.TXT"}, sample_dir, "", 0, {}, sample_dir};
  if (!sample.empty()) {
    make_directory(sample_dir);
    sample_case.cv = make_sample_base(mkbase, work, sample);
    cases.push_back(&sample_case);
  }
  std::string base_single_dir = work + "/out-baseline", base_multi_dir = work + "/out-baseline-multi";
  std::string base_one_dir = work + "/out-baseline-one";
  Case base_single{"baseline single file", single.argv, base_single_dir, largest.dir,
                   largest.messages,       {},          base_single_dir};
  Case base_multi{"baseline per board", multi.argv, base_multi_dir, largest.dir, largest.messages, {}, base_multi_dir};
  Case base_one{"baseline one board", one.argv, base_one_dir, largest.dir, one.messages, {}, base_one_dir};
  Case base_mbox = mbox, base_jsonl = jsonl;
  base_mbox.name = "baseline mbox";
  base_jsonl.name = "baseline JSON Lines";
  base_mbox.cwd = base_mbox.output_dir = work + "/out-baseline-mbox";
  base_jsonl.cwd = base_jsonl.output_dir = work + "/out-baseline-jsonl";
  if (!baseline.empty()) {
    for (Case* c : {&base_single, &base_multi, &base_one, &base_mbox, &base_jsonl}) {
      make_directory(c->output_dir);
      c->argv[0] = baseline;
      cases.push_back(c);
    }
  }
  // Warm-up: page cache, binaries, output files of the right size.
  for (Case* c : cases) check_run(*c, run_case(*c, err), err);
  // Each round in its own order: what a run finds before it depends on the run before
  // it (a run that gave back 40 MB makes the next one's start slower), so no case may
  // always follow the same one. The seed is fixed, so every benchmark run takes the
  // same orders.
  std::mt19937 shuffle_rounds(20261224);
  std::vector<Case*> order = cases;
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle_rounds);
    for (Case* c : order) {
      Run run = run_case(*c, err);
      check_run(*c, run, err);
      c->runs.push_back(run);
    }
  }
  long long multi_bytes = 0;
  for (int b = 1; b <= board_total; ++b) {
    char name[32];
    std::snprintf(name, sizeof name, "/BOARD%03d.TXT", b);
    long long size = file_size(multi_dir + name);
    if (size > 0) multi_bytes += size;
  }

  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  std::printf("CVX export benchmark: %ld messages over %d boards, base %.1f MB, single-file output %.1f MB,\n",
              largest.messages, board_total, static_cast<double>(largest.bytes) / 1e6,
              static_cast<double>(output_bytes) / 1e6);
  std::printf("%d rounds after a warm-up, %ld cores (nproc)\n\n", rounds, cores);
  std::printf("%-30s %8s %8s %8s %10s %8s %8s\n", "", "median", "min", "max", "msg/s", "MB/s", "peak");
  std::printf("%-30s %8s %8s %8s %10s %8s %8s\n", "", "ms", "ms", "ms", "", "out", "MB RSS");
  print_row(floor_case, output_bytes);
  print_row(pattern, output_bytes);
  print_row(small_pattern, output_bytes);
  print_row(single, output_bytes);
  print_row(utf8, file_size(utf8_dir + "/ALL.TXT"));
  print_row(mbox, file_size(mbox_dir + "/ALL.MBOX"));
  print_row(jsonl, file_size(jsonl_dir + "/ALL.JSONL"));
  print_row(mbox_no_sync, file_size(mbox_dir + "/ALL.MBOX"));
  print_row(jsonl_no_sync, file_size(jsonl_dir + "/ALL.JSONL"));
  print_row(mbox_over, file_size(mbox_dir + "/ALL.MBOX"));
  print_row(mbox_update, 0);
  print_row(jsonl_update, 0);
  print_row(maildir, 0);
  print_row(maildir_floor, 0);
  print_row(multi, multi_bytes);
  long long one_bytes = file_size(one_dir + "/ONE.TXT");
  print_row(one, one_bytes);
  print_row(empty, 0);
  print_row(at_limit, file_size(limit_dir + "/ALL.TXT"));
  if (!sample.empty()) print_row(sample_case, file_size(sample_dir + "/SAMPLE.TXT"));
  if (!baseline.empty()) {
    print_row(base_single, output_bytes);
    print_row(base_multi, multi_bytes);
    print_row(base_one, one_bytes);
    print_row(base_mbox, file_size(base_mbox.output_dir + "/ALL.MBOX"));
    print_row(base_jsonl, file_size(base_jsonl.output_dir + "/ALL.JSONL"));
  }
  std::printf("\n");
  if (!baseline.empty()) {
    double one_ratio = median_ratio(one, base_one);
    std::printf("against the baseline: single file %.3f x, per board %.3f x (medians of pairwise ratios)\n",
                median_ratio(single, base_single), median_ratio(multi, base_multi));
    std::printf("one board against the baseline %5.3f x   (target 1.25 x: %s)\n", one_ratio,
                verdict(one_ratio <= 1.25));
    if (read_text(single_dir + "/ALL.TXT") != read_text(base_single_dir + "/ALL.TXT") ||
        read_text(one_dir + "/ONE.TXT") != read_text(base_one_dir + "/ONE.TXT")) {
      std::printf("THE OUTPUT DIFFERS FROM THE BASELINE'S\n");
    }
    std::printf("\n");
  }

  double single_ratio = median_ratio(single, floor_case), multi_ratio = median_ratio(multi, floor_case);
  std::printf("single file / floor   %5.2f x   (target 2.2 x: %s)\n", single_ratio, verdict(single_ratio <= 2.2));
  std::printf("per board / floor     %5.2f x   (target 2.7 x: %s)\n", multi_ratio, verdict(multi_ratio <= 2.7));
  std::printf("per board / single    %5.2f x\n", median_ratio(multi, single));
  double utf8_ratio = median_ratio(utf8, single);
  std::printf("UTF-8 / single        %5.2f x   (target 1.25 x: %s)\n", utf8_ratio, verdict(utf8_ratio <= 1.25));
  // The formats' own cost against the text's, their fsyncs aside (told below); the
  // peak of every export of this base within 28 MB.
  for (const Case* archive : {&mbox_no_sync, &jsonl_no_sync}) {
    double ratio = median_ratio(*archive, utf8);
    double target = archive == &mbox_no_sync ? 1.2 : 1.1;
    std::printf("%-20s / UTF-8 %5.2f x   (target %.1f x: %s); peak RSS %.2f MB, UTF-8's %.2f MB (target 28 MB: %s)\n",
                archive == &mbox_no_sync ? "mbox" : "JSON Lines", ratio, target, verdict(ratio <= target),
                static_cast<double>(peak_of(*archive)) / 1024.0, static_cast<double>(peak_of(utf8)) / 1024.0,
                verdict(peak_of(*archive) <= 28 * 1024 && peak_of(utf8) <= 28 * 1024));
  }
  // The archives replaced whole: the new file and its rename, fsync aside, against
  // today's export, and what the fsyncs add on their own.
  const Case* with_sync[] = {&mbox, &jsonl};
  const Case* without_sync[] = {&mbox_no_sync, &jsonl_no_sync};
  const Case* today[] = {&base_mbox, &base_jsonl};
  for (int i = 0; i < 2; ++i) {
    double sync_ms = (median(seconds_of(*with_sync[i])) - median(seconds_of(*without_sync[i]))) * 1e3;
    std::printf("%-10s fsync's share %+6.1f ms (%+.1f %%)", i == 0 ? "mbox" : "JSON Lines", sync_ms,
                (median_ratio(*with_sync[i], *without_sync[i]) - 1) * 100);
    if (baseline.empty()) {
      std::printf("; with its rename against today's: give BASELINE\n");
      continue;
    }
    double ratio = median_ratio(*without_sync[i], *today[i]);
    std::printf("; with its rename, fsync aside, / today's %5.3f x (target 1.1 x: %s)\n", ratio, verdict(ratio <= 1.1));
  }
  std::printf("mbox over last night's / into a new name %5.3f x (the rename over it and its locks)\n",
              median_ratio(mbox_over, mbox));
  // --update with nothing new against a full export of the same format (fsyncs and
  // all, as a cron job runs either); its memory beside the full export's.
  const Case* updates[] = {&mbox_update, &jsonl_update};
  const Case* full[] = {&mbox, &jsonl};
  for (int i = 0; i < 2; ++i) {
    double ratio = median_ratio(*updates[i], *full[i]);
    std::printf(
        "%-10s --update, nothing new / full export %5.2f x (target 1.5 x: %s); peak RSS %.2f MB, the full "
        "export's %.2f MB\n",
        i == 0 ? "mbox" : "JSON Lines", ratio, verdict(ratio <= 1.5),
        static_cast<double>(peak_of(*updates[i])) / 1024.0, static_cast<double>(peak_of(*full[i])) / 1024.0);
  }
  double maildir_ratio = median_ratio(maildir, maildir_floor);
  std::printf("maildir / its floor (the same files, bytes and fsyncs) %5.2f x (target 2.0 x: %s)\n", maildir_ratio,
              verdict(maildir_ratio <= 2.0));
  std::printf("reads and writes alone / floor %5.2f x: the export's own system calls, without formatting\n",
              median_ratio(pattern, floor_case));
  std::printf("the same with the small buffers / floor %5.2f x\n\n", median_ratio(small_pattern, floor_case));

  // Cost per message: the whole run, and the run less the median run that exports no
  // board (start, screens and end).
  double fixed = median(seconds_of(empty));
  std::printf("cost per message, single file      whole run   less start/end   peak RSS\n");
  std::vector<const Case*> by_size;
  for (const Case& c : scale) by_size.push_back(&c);
  by_size.push_back(&single);
  std::vector<double> nets;
  for (const Case* c : by_size) {
    double m = median(seconds_of(*c));
    double net = (m - fixed) / static_cast<double>(c->messages);
    std::printf("  %6ld messages                 %8.2f us    %8.2f us   %6.2f MB\n", c->messages,
                m / static_cast<double>(c->messages) * 1e6, net * 1e6, static_cast<double>(peak_of(*c)) / 1024.0);
    nets.push_back(net);
  }
  bool flat_cost = true;
  for (double net : nets) flat_cost = flat_cost && net <= nets.back() * 1.5;
  std::printf("cost per message at 1000 and 8000 at most 1.5 x that at 32767 (less start/end): %s\n",
              verdict(flat_cost));
  long limit_peak = peak_of(at_limit);
  std::printf("peak RSS at the format's limit at most 48 MB (%.2f MB): %s\n", static_cast<double>(limit_peak) / 1024.0,
              verdict(limit_peak <= 48 * 1024));
  if (!sample.empty()) {
    long sample_peak = peak_of(sample_case);
    std::printf("peak RSS for the sample base at most 8 MB (%.2f MB): %s\n", static_cast<double>(sample_peak) / 1024.0,
                verdict(sample_peak <= 8 * 1024));
  }

  if (!terminal) return 0;
  std::printf("\n");
  if (!have_tmux()) {
    std::printf("terminal host: tmux not found, not measured\n");
    return 0;
  }
  // Terminal against headless, each less its own run that exports no board, which
  // holds the same boxes and window animation.
  Case term_single = single, term_empty = empty;
  term_single.runs.clear();
  term_empty.runs.clear();
  Case head_single = single, head_empty = empty;
  head_single.runs.clear();
  head_empty.runs.clear();
  Run warm;
  if (!run_in_tmux(self, term_single, work, &warm)) {
    std::printf("terminal host: the run in tmux did not finish cleanly, not measured\n");
    return 0;
  }
  int term_rounds = rounds;
  for (int round = 0; round < term_rounds; ++round) {
    Run run;
    // Each host's run without a board, then with all, so that both kinds of run find
    // the same things before them.
    if (!run_in_tmux(self, term_empty, work, &run)) fail("a run in tmux failed");
    term_empty.runs.push_back(run);
    if (!run_in_tmux(self, term_single, work, &run)) fail("a run in tmux failed");
    term_single.runs.push_back(run);
    head_empty.runs.push_back(run_case(empty, err));
    head_single.runs.push_back(run_case(single, err));
  }
  double term_net = median(seconds_of(term_single)) - median(seconds_of(term_empty));
  double head_net = median(seconds_of(head_single)) - median(seconds_of(head_empty));
  double overhead = term_net / head_net - 1;
  std::printf("terminal host in tmux (80 x 25), %d rounds, boxes ended by keys:\n", term_rounds);
  std::printf("  single file %.1f ms, no board %.1f ms; headless %.1f ms and %.1f ms\n",
              median(seconds_of(term_single)) * 1e3, median(seconds_of(term_empty)) * 1e3,
              median(seconds_of(head_single)) * 1e3, median(seconds_of(head_empty)) * 1e3);
  std::printf("  export alone: terminal %.1f ms, headless %.1f ms, overhead %+.1f %% (target 10 %%: %s)\n",
              term_net * 1e3, head_net * 1e3, overhead * 100, verdict(overhead <= 0.10));

  std::printf("\n");
  report_idle(self, cvx, work);
  return 0;
}
