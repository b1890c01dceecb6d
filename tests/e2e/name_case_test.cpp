// Output names against case variants on disk: the file the operator named is the one
// written, a name that could mean several files is refused, and a new file keeps the
// spelling it was given.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::make_base;
using test::read_file;
using test::RunResult;
using test::TempDir;

// Every file under the directory, by its path relative to it, with its bytes.
std::map<std::string, std::string> files_under(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[std::filesystem::relative(entry.path(), root).string()] = read_file(entry.path().string());
    }
  }
  return files;
}

struct Case {
  std::vector<std::string> dirs;   // made first, in this order
  std::vector<std::string> files;  // then these, each holding its own name
  std::vector<std::string> options;
  const char* written;  // the one file that gets the export; nullptr: the run is refused
};

TEST(NameCase, TheFileTheOperatorNamedIsTheOneWritten) {
  TempDir base_dir;
  ASSERT_EQ(make_base(base_dir.path, test::one_message_base), 0);
  std::string cv = base_dir / "bbs";
  const Case cases[] = {
      // The spelling as given wins.
      {{}, {"report.txt", "Report.txt"}, {"-OUT", "report.txt"}, "report.txt"},
      {{}, {"report.txt", "Report.txt"}, {"-OUT", "Report.txt"}, "Report.txt"},
      // Else the upper-case spelling, as DOS made it.
      {{}, {"REPORT.TXT", "Report.txt"}, {"-OUT", "report.txt"}, "REPORT.TXT"},
      // Else the one entry that matches without regard to case.
      {{}, {"Report.txt"}, {"-OUT", "report.txt"}, "Report.txt"},
      // Several, none of them the first two: nobody named any of them.
      {{}, {"Report.txt", "rePort.txt"}, {"-OUT", "report.txt"}, nullptr},
      // A new file keeps its spelling.
      {{}, {"REPORT.DOC"}, {"-OUT", "Report.txt"}, "Report.txt"},
      // The same for each directory on the way.
      {{"out", "Out"}, {"Out/all.txt"}, {"-OUT", "out/all.txt"}, "out/all.txt"},
      {{"OUT", "Out"}, {}, {"-OUT", "out\\all.txt"}, "OUT/all.txt"},
      {{"Out"}, {}, {"-OUT", "out/all.txt"}, "Out/all.txt"},
      {{"Out", "oUT"}, {"Out/all.txt"}, {"-OUT", "out/all.txt"}, nullptr},
      // Per-board names are derived from the spelling given, under the same rules.
      {{}, {}, {"-M", "-OUT", "messages.txt"}, "messag001.txt"},
      {{}, {"MESSAG001.TXT", "Messag001.txt"}, {"-M", "-OUT", "messages.txt"}, "MESSAG001.TXT"},
      {{}, {"Messag001.txt", "messaG001.txt"}, {"-M", "-OUT", "messages.txt"}, nullptr},
  };
  for (const Case& c : cases) {
    std::string label = c.options.back() + " among";
    for (const std::string& f : c.files) label += " " + f;
    for (const std::string& d : c.dirs) label += " " + d + "/";
    TempDir work;
    for (const std::string& d : c.dirs) test::make_dir(work / d);
    for (const std::string& f : c.files) test::write_file(work / f, "old " + f);
    std::map<std::string, std::string> before = files_under(work.path);

    std::vector<std::string> args = {"EXPORT", "-B", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = test::run_binary(cvx_binary, args, {{"CV", cv.c_str()}, {"CVX_TRANSCRIPT", "all"}}, work.path);

    std::map<std::string, std::string> after = files_under(work.path);
    if (!c.written) {
      EXPECT_EQ(r.status, 1) << label;
      const std::string box = test::notices() + test::error_box("Unable To Create Output File");
      EXPECT_EQ(r.err.substr(0, box.size()), box) << label;
      EXPECT_NE(r.err.find(": several names differ from it only in case\n", box.size()), std::string::npos) << r.err;
      EXPECT_EQ(after, before) << label << ": nothing touched, nothing created";
      continue;
    }
    EXPECT_EQ(r.status, 0) << label << "\n" << r.err;
    ASSERT_EQ(after.count(c.written), 1u) << label;
    EXPECT_NE(after[c.written].find("Hi there."), std::string::npos) << label;
    after.erase(c.written);
    before.erase(c.written);
    EXPECT_EQ(after, before) << label << ": every other file as it was";
  }
}

}  // namespace
}  // namespace cvx
