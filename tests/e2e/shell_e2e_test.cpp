// The built cvx run from start to exit on the headless host, as a script runs it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::error_box;
using test::file_error_box;
using test::general_help;
using test::make_base;
using test::notices;
using test::report;
using test::run_binary;
using test::RunResult;
using test::TempDir;
using test::write_file;

const char small_base[] =
    "board 1 \"General Chat\"\n"
    "message 1 1\n  from \"Pat Sample\"\n  to \"All\"\n  subject \"Hello\"\n  date \"03-14-94\"\n  time \"09:12\"\n"
    "  line \"Hi.\"\nend\n";

class ShellEndToEnd : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { ASSERT_FALSE(dir.path.empty()); }

  RunResult run(const std::vector<std::string>& args, const char* cv) {
    return run_binary(cvx_binary, args, {{"CV", cv}}, dir.path);
  }
};

TEST_F(ShellEndToEnd, NoArgumentsShowsTheGeneralHelpWithoutAnInstallation) {
  RunResult r = run({}, "/no/such/installation");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, general_help());
  EXPECT_EQ(r.out, "");
}

TEST_F(ShellEndToEnd, AMissingInstallationIsAFileErrorWhateverTheCommandWord) {
  for (const char* word : {"EXPORT", "ex", "HELP", "E"}) {
    RunResult r = run({word, "-B", "1", "-OUT", "X.TXT"}, "/no/such/installation");
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_EQ(r.err, file_error_box("/no/such/installation\\CONFIG.CV") +
                         report("cannot open /no/such/installation\\CONFIG.CV (/no/such/installation/CONFIG.CV): "
                                "No such file or directory"))
        << word;
  }
  // Without CV the current directory is tried.
  RunResult r = run({"EXPORT"}, nullptr);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, file_error_box("CONFIG.CV") + report("cannot open CONFIG.CV: No such file or directory (set CV to "
                                                        "the directory that holds CONFIG.CV)"));
  EXPECT_EQ(test::list_dir(dir.path), "");
}

TEST_F(ShellEndToEnd, AConfigurationTooShortIsAReadError) {
  ASSERT_EQ(make_base(dir.path, std::string(small_base) + "config_size 3185\n"), 0);
  std::string cv = dir / "bbs";
  RunResult r = run({"EXPORT", "-B", "1", "-OUT", "X.TXT"}, cv.c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, error_box("Unable To Read Configuration") +
                       report(cv + "\\CONFIG.CV (" + cv + "/CONFIG.CV) holds 3185 bytes; a configuration has 3186"));
}

TEST_F(ShellEndToEnd, OtherCommandWordsShowTheGeneralHelpOnceTheBaseIsOpen) {
  ASSERT_EQ(make_base(dir.path, small_base), 0);
  std::string cv = dir / "bbs";
  for (const char* word : {"HELP", "E", "XE", "-B"}) {
    RunResult r = run({word, "-OUT", "X.TXT"}, cv.c_str());
    EXPECT_EQ(r.status, 2) << word;
    EXPECT_EQ(r.err, general_help() + report(std::string("'") + word + "' is not a command; the command is EXPORT"))
        << word;
  }
  EXPECT_EQ(test::list_dir(dir.path), "base.txt bbs");
}

// Every failure's line names what failed as the program formed it, the host path it
// came to and the system's reason.
TEST_F(ShellEndToEnd, EachFailureIsToldOnStandardErrorWithItsHostPathAndReason) {
  ASSERT_EQ(make_base(dir.path, std::string(small_base) + "board 2 \"Two\"\nmessage 2 2\n  line \"x\"\nend\n", "bbs",
                      {"--dos-root", "C:\\"}),
            0);
  std::string cv = dir / "bbs";
  test::make_dir(dir / "OUT");
  test::make_dir(dir / "OUT/ALL.TXT");     // a directory where the output file should go
  test::make_dir(dir / "OUT/ALL002.TXT");  // and where board 2's file should go
  test::make_dir(dir / "LOCKED");
  ::chmod((dir / "LOCKED").c_str(), 0500);
  // A socket cannot be opened as a file either (ENXIO, as a FIFO without a reader).
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socket_path = dir / "OUT/SOCKET";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(listener);
  const std::string create = error_box("Unable To Create Output File");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* drive_c;
    std::string err;
  } cases[] = {
      {"a missing file",
       {"EXPORT", "-B", "1", "-OUT", "X.TXT"},
       "/no/such/drive",
       file_error_box("C:\\CONFIG.CV") +
           report("cannot open C:\\CONFIG.CV (/no/such/drive/CONFIG.CV): No such file or directory")},
      // A name that could be a terminal's command is quoted, never sent raw.
      {"a hostile drive mapping",
       {"EXPORT", "-B", "1", "-OUT", "X.TXT"},
       "/no/\x1b]0;owned\x07\x9b",
       file_error_box("C:\\CONFIG.CV") +
           report("cannot open C:\\CONFIG.CV (/no/\\x1b]0;owned\\x07\\x9b/CONFIG.CV): No such file or directory")},
      {"an unmapped drive",
       {"EXPORT", "-B", "1", "-OUT", "X.TXT"},
       nullptr,
       file_error_box("C:\\CONFIG.CV") +
           report("cannot open C:\\CONFIG.CV: drive C: is not mapped (set CVX_DRIVE_C to its directory)")},
      {"a directory as output",
       {"EXPORT", "-B", "1", "-OUT", "OUT\\ALL.TXT"},
       cv.c_str(),
       create + report("cannot create the output file OUT\\ALL.TXT (OUT/ALL.TXT): Is a directory")},
      {"board 2's file of several",
       {"EXPORT", "-B", "1;2", "-M", "-OUT", "OUT\\ALL.TXT"},
       cv.c_str(),
       create + report("cannot create board 2's output file OUT\\ALL002.TXT (OUT/ALL002.TXT): Is a directory")},
      {"a socket as output",
       {"EXPORT", "-B", "1", "-OUT", "OUT\\SOCKET"},
       cv.c_str(),
       create + report("cannot create the output file OUT\\SOCKET (OUT/SOCKET): No such device or address")},
      {"permission",
       {"EXPORT", "-B", "1", "-OUT", "LOCKED\\X.TXT"},
       cv.c_str(),
       create + report("cannot create the output file LOCKED\\X.TXT (LOCKED/X.TXT): Permission denied")},
  };
  // The superuser may write anywhere (CI runs as root), so there the permission case
  // runs as nobody, when nobody can run the built cvx; otherwise it is left out.
  const std::string setpriv = "/usr/bin/setpriv";
  const std::vector<std::string> as_nobody = {"--reuid=65534", "--regid=65534", "--clear-groups", cvx_binary};
  const bool root = ::geteuid() == 0;
  if (root) {
    ::chmod(dir.path.c_str(), 0755);
    ::chmod(cv.c_str(), 0755);
    for (const char* name : {"CONFIG.CV", "MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
      ::chmod((cv + "/" + name).c_str(), 0644);
  }
  for (const Case& c : cases) {
    std::string program = cvx_binary;
    std::vector<std::string> args = c.args;
    if (std::string(c.what) == "permission" && root) {
      std::vector<std::string> version = as_nobody;
      version.push_back("--version");
      if (::access(setpriv.c_str(), X_OK) != 0 || run_binary(setpriv, version).status != 0) continue;
      program = setpriv;
      args = as_nobody;
      args.insert(args.end(), c.args.begin(), c.args.end());
    }
    RunResult r = run_binary(program, args, {{"CV", "C:\\"}, {"CVX_DRIVE_C", c.drive_c}}, dir.path);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
  ::chmod((dir / "LOCKED").c_str(), 0700);
  EXPECT_NE(test::read_file(dir / "OUT/ALL001.TXT").find("Hi."), std::string::npos) << "board 1's file is there";
}

// A script hears from a run that went well only through its exit status; a log can
// ask for every box.
TEST_F(ShellEndToEnd, ASuccessfulRunIsQuietUnlessEveryBoxIsAskedFor) {
  ASSERT_EQ(make_base(dir.path, small_base), 0);
  std::string cv = dir / "bbs";
  RunResult quiet = run_binary(cvx_binary, {"EXPORT", "-B", "1", "-OUT", "X.TXT"}, {{"CV", cv.c_str()}}, dir.path);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  RunResult all = run_binary(cvx_binary, {"EXPORT", "-B", "1", "-OUT", "X.TXT"},
                             {{"CV", cv.c_str()}, {"CVX_TRANSCRIPT", "all"}}, dir.path);
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.err, notices() + test::success_box);
  RunResult help = run_binary(cvx_binary, {}, {{"CVX_TRANSCRIPT", "all"}}, dir.path);
  EXPECT_EQ(help.err, notices() + general_help());
  RunResult unknown = run_binary(cvx_binary, {}, {{"CVX_TRANSCRIPT", "some"}}, dir.path);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err, "cvx: CVX_TRANSCRIPT must be all, or be unset\n");
}

// Answered before anything is looked at: no installation, no environment, no box.
TEST_F(ShellEndToEnd, HelpAndVersionNeedNothing) {
  const std::vector<std::string> asks[] = {
      {"--help"}, {"-h"}, {"EXPORT", "--help"}, {"ex", "-B", "1", "-h"}, {"--version"}};
  for (const std::vector<std::string>& args : asks) {
    RunResult r = run_binary(cvx_binary, args,
                             {{"CV", "/no/such/installation"}, {"CVX_TRANSCRIPT", "bad"}, {"TERM", nullptr}}, dir.path);
    EXPECT_EQ(r.status, 0) << args.back();
    EXPECT_EQ(r.err, "") << args.back();
    if (args.back() == "--version") {
      EXPECT_EQ(r.out.rfind("cvx " CVX_VERSION " (Corvane Message Tools 0.61)\n"
                            "Copyright (C) 2026 The CVX Developers\n",
                            0),
                0u)
          << r.out;
      EXPECT_NE(r.out.find("MIT"), std::string::npos);
    } else {
      EXPECT_EQ(r.out.rfind("Usage: cvx EXPORT", 0), 0u) << r.out;
      EXPECT_NE(r.out.find("-OUT <filename>    Send output to filename\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("See cvx(1).\n"), std::string::npos);
    }
  }
  EXPECT_EQ(test::list_dir(dir.path), "");
  // Elsewhere --version is a long option out of its place, refused before anything is opened.
  RunResult r = run_binary(cvx_binary, {"EXPORT", "--version"}, {{"CV", "/no/such/installation"}}, dir.path);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, test::usage_report("--version is taken only as the first argument: cvx --version"));
  EXPECT_EQ(r.out, "");
}

// The manual page as the build makes it for installing is formatted without a single
// warning and names the version the program says it is.
TEST(ManualPage, FormatsCleanlyAndCarriesTheVersion) {
  const std::string page = CVX_BINARY_DIR "/cvx.1";
  RunResult r = run_binary("/usr/bin/groff", {"-man", "-ww", "-z", page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string text = test::read_file(page);
  EXPECT_EQ(text.rfind(".TH CVX 1 \"", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.substr(0, text.find('\n')).find("\"cvx " CVX_VERSION "\""), std::string::npos) << text.substr(0, 80);
  EXPECT_EQ(text.find("@PROJECT_VERSION@"), std::string::npos);
}

}  // namespace
}  // namespace cvx
