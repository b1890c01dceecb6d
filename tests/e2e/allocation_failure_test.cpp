// Whole exports of the built cvx in which one allocation fails, each allocation of
// the run in turn (a preloaded allocator fails the n-th call of the process): no run
// aborts or dies of a signal, the base is never changed, and every output file is
// either exactly as it was or complete. Nothing is emptied before the memory the
// export cannot do without exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/file_snapshot.h"
#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::read_file;
using test::RunResult;
using test::TempDir;

const char base_description[] = R"(
board 1 "General Chat"
board 2 "Sysop Corner"
board 3 "Trading Post"
message 1 1
  from "Pat Sample"
  subject "Hello"
  line "Hi there."
end
message 2 2
  from "Lee Example"
  subject "News"
  line "News."
end
message 3 3
  from "Robin Placeholder"
  subject "For sale"
  line "A modem, 2400 baud."
end
message 4 1
  from "Lee Example"
  subject "Re: Hello"
  line "Hello yourself."
end
)";

const char kept[] = "kept from before\n";

std::string last_line(const std::string& text) {
  std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end + 1 - (start == std::string::npos ? 0 : start + 1));
}

class AllocationFailure : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv;
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator cannot be replaced by a preloaded one";
#endif
    ASSERT_EQ(test::make_base(dir.path, base_description), 0);
    cv = dir / "bbs";
  }

  RunResult run(const std::string& work, const std::vector<std::string>& options,
                const std::vector<test::EnvSetting>& extra) {
    std::vector<std::string> args = {"EXPORT", "-B", "*"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<test::EnvSetting> env = {
        {"CV", cv.c_str()}, {"CVX_TRANSCRIPT", "all"}, {"LD_PRELOAD", CVX_FAILING_ALLOC}};
    env.insert(env.end(), extra.begin(), extra.end());
    return test::run_binary(test::cvx_binary, args, env, work);
  }

  // Fills the output directory: every name holds what was there before the run.
  static void prepare(const std::string& out_dir, const std::vector<std::string>& names) {
    test::make_dir(out_dir);
    for (const std::string& name : names) test::write_file(out_dir + "/" + name, kept);
  }

  // Runs the export once for every allocation it makes, that one failing, with every
  // file it writes there beforehand (and `others` beside them); prints the outcomes.
  void sweep(const std::vector<std::string>& options, const std::string& out_subdir,
             const std::vector<std::string>& others = {}) {
    // A run without failures: its allocations, its outcome, its files complete.
    TempDir reference;
    prepare(reference / out_subdir, others);
    std::string count_file = reference / "count";
    RunResult clean = run(reference.path, options, {{"CVX_COUNT_ALLOCATIONS", count_file.c_str()}});
    ASSERT_GE(clean.status, 0);
    std::string clean_last = last_line(clean.err);
    unsigned allocations = static_cast<unsigned>(std::stoul(read_file(count_file)));
    std::vector<test::FileSnapshot> finished = test::snapshot_files(reference / out_subdir);
    std::vector<std::string> names;
    for (const test::FileSnapshot& file : finished) names.push_back(file.name);

    std::vector<test::FileSnapshot> base_before = test::snapshot_files(cv);
    std::map<std::string, int> outcomes;
    for (unsigned n = 1; n <= allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) + " fails");
      TempDir work;
      prepare(work / out_subdir, names);
      std::string failing = std::to_string(n);
      RunResult r = run(work.path, options, {{"CVX_FAIL_ALLOCATION", failing.c_str()}});

      ASSERT_GE(r.status, 0) << "ended by a signal\n" << r.err;
      EXPECT_EQ(test::snapshot_difference(base_before, test::snapshot_files(cv)), "");
      std::string last = last_line(r.err);
      bool as_without_failure = r.status == clean.status && last == clean_last;
      for (const test::FileSnapshot& file : finished) {
        std::string now = read_file(work / (out_subdir + "/" + file.name));
        if (as_without_failure) {
          EXPECT_EQ(now, file.bytes) << file.name;
        } else if (now != kept) {
          EXPECT_EQ(now, file.bytes) << file.name << " is neither as it was nor complete\n" << r.err;
        }
      }
      EXPECT_EQ(test::list_dir(work / out_subdir), test::list_dir(reference / out_subdir)) << "no other file is made";
      bool out_of_memory = (r.status == 1 && last == "cvx: out of memory") ||
                           (r.status == 255 && last == "cvx: cannot save the screen: out of memory");
      EXPECT_TRUE(as_without_failure || out_of_memory) << "status " << r.status << "\n" << r.err;
      ++outcomes[std::to_string(r.status) + " " + last];
    }
    std::string summary = std::to_string(allocations) + " allocations per run, each failed once:";
    for (const auto& [outcome, runs] : outcomes) summary += "\n  " + std::to_string(runs) + " x " + outcome;
    std::printf("%s\n", summary.c_str());
    RecordProperty("outcomes", summary);
  }
};

TEST_F(AllocationFailure, OneFileForAllBoards) { sweep({"-OUT", "out/all.txt"}, "out"); }

// A long directory, so that every name built takes memory of its own between boards.
TEST_F(AllocationFailure, OneFilePerBoard) {
  std::string deep = "a-directory-with-a-name-long-enough-to-need-memory";
  sweep({"-MULTIPLE", "-OUT", deep + "/Messages.txt"}, deep);
}

// The second board's name could mean either of two files: the first board's file is
// complete, the two are left as they were, whichever allocation fails.
TEST_F(AllocationFailure, ARefusedBoardFileStaysUntouched) {
  sweep({"-MULTIPLE", "-OUT", "out/Messages.txt"}, "out", {"messag002.TXT", "MESSAG002.txt"});
}

}  // namespace
}  // namespace cvx
