// An archive written into a pipe or a FIFO, and a signal that comes while it goes
// out: the reader gets whole messages, read back by Python's mailbox and json
// (tests/e2e/scripts/archive_signal_check.py), and a reader that stops reading does
// not keep the signal from ending the run.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::run_binary;
using test::RunResult;
using test::TempDir;

const char signal_check[] = CVX_SOURCE_DIR "/tests/e2e/scripts/archive_signal_check.py";

class ArchivesIntoPipes : public testing::Test {
 protected:
  TempDir dir;
  std::string base;
  // Random, and told, so that a fault can be seen again.
  unsigned seed = std::random_device{}();

  void SetUp() override {
    base = dir / "big";
    // About 2 MB of each archive: far more than a pipe holds, and than the output
    // buffer.
    RunResult made = run_binary(CVX_BINARY_DIR "/mkbase",
                                {"--generate", "--messages", "3000", "--boards", "3", "--text-bytes", "1500000", base});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const char* format : {"mbox", "jsonl"}) {
      RunResult whole = run_binary(
          cvx_binary,
          {"EXPORT", "-B", "*", "-OUT", dir / ("WHOLE." + std::string(format)), std::string("--format=") + format},
          {{"CV", base.c_str()}});
      ASSERT_EQ(whole.status, 0) << whole.err;
    }
  }

  // The check's runs of one format and way; what it printed.
  RunResult check(const std::string& format, const std::string& way, int runs) {
    return test::run_shell("CV='" + base + "' python3 " + signal_check + " '" + cvx_binary + "' " + format + " " + way +
                               " WHOLE." + format + " " + std::to_string(runs) + " " + std::to_string(seed),
                           dir.path);
  }
};

TEST_F(ArchivesIntoPipes, AReaderGetsWholeMessagesWhateverMomentASignalComes) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (const char* format : {"mbox", "jsonl"}) {
    for (const char* way : {"pipe", "fifo"}) {
      SCOPED_TRACE(std::string(format) + " into a " + way);
      RunResult r = check(format, way, 6);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      // Most runs are still going when their signal comes.
      EXPECT_EQ(r.out.find("cut short: 0\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("cut short: "), std::string::npos) << r.out << r.err;
    }
  }
}

TEST_F(ArchivesIntoPipes, AReaderThatStopsReadingDoesNotKeepASignalFromEndingTheRun) {
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (const char* format : {"mbox", "jsonl"}) {
    for (const char* way : {"stalled", "stalled-twice"}) {
      SCOPED_TRACE(std::string(format) + ", " + way);
      RunResult r = check(format, way, 2);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("cut short: 2\n"), std::string::npos) << r.out << r.err;
    }
  }
}

}  // namespace
}  // namespace cvx
