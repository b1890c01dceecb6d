// Damaged message bases, one damage at a time: every run ends with the box the damage
// calls for and its exit status, in both output modes, and leaves every BBS file with
// the bytes and times it had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/file_snapshot.h"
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

using test::error_box;
using test::file_error_box;
using test::report;
// A headless run that goes well says nothing.
const std::string success;

// The boxes a damage ends with, each with its line for standard error; "@" stands for
// the base's directory.
std::string missing(const std::string& dos_path) {
  std::string host_path = dos_path;
  for (char& c : host_path) c = c == '\\' ? '/' : c;
  std::string paths = host_path == dos_path ? dos_path : dos_path + " (" + host_path + ")";
  return file_error_box(dos_path) + report("cannot open " + paths + ": No such file or directory");
}
std::string ends_early(const std::string& message, const std::string& file) {
  return error_box(message) +
         report("@/" + file + " ends before the records it should hold: the message base is damaged");
}
std::string short_configuration(int bytes) {
  return error_box("Unable To Read Configuration") +
         report("@\\CONFIG.CV (@/CONFIG.CV) holds " + std::to_string(bytes) + " bytes; a configuration has 3186");
}

// Board 1 holds messages 1 and 3, board 2 message 2. Message 1 has two text blocks, so
// the text file holds blocks 0-1 (message 1), 2 (message 2) and 3 (message 3).
const char base_description[] = R"(
board 1 "General Chat"
board 2 "Sysop Corner"
message 1 1
  from "Pat Sample"
  to "All"
  subject "Hello"
  date "03-14-94"
  time "09:12"
  next 3
  line "Hi there."
  break
  line "Second block."
end
message 2 2
  from "Lee Example"
  to "Pat Sample"
  subject "News"
  date "03-14-94"
  time "10:00"
  line "News."
end
message 3 1
  from "Sam Placeholder"
  to "Pat Sample"
  subject "Re: Hello"
  date "03-15-94"
  time "20:03"
  prev 1
  line "Re: hi."
end
)";

// The run has to end; far longer than any run takes, even under the sanitizers.
constexpr const char* hang_limit_seconds = "20";

struct Outcome {
  RunResult run;
  std::string difference;  // what changed in the base; "" when nothing did
};

// cvx EXPORT -B * with the options, run in `dir` on the base in `dir`/bbs.
Outcome export_all(const TempDir& dir, const std::vector<std::string>& options,
                   std::vector<test::EnvSetting> env = {}) {
  std::string cv = dir / "bbs";
  std::vector<test::FileSnapshot> before = test::snapshot_files(cv);
  std::vector<std::string> args = {"-s", "KILL", hang_limit_seconds, cvx_binary, "EXPORT", "-B", "*"};
  args.insert(args.end(), options.begin(), options.end());
  env.push_back({"CV", cv.c_str()});
  Outcome outcome;
  outcome.run = test::run_binary("/usr/bin/timeout", args, env, dir.path);
  outcome.difference = test::snapshot_difference(before, test::snapshot_files(cv));
  return outcome;
}

enum class Output {
  none,         // no output file at all
  some,         // OUT.TXT exists; what it holds up to the error is tested elsewhere
  as_if_whole,  // OUT.TXT is what the undamaged base gives
};

struct Damage {
  const char* what;
  std::string description;  // mkbase lines added to the base's description
  int status;
  std::string box;  // and its report line; "@" stands for the base's directory
  Output output;
};

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string replace_at(std::string text, const std::string& directory) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, directory);
  return text;
}

const std::vector<Damage>& damages() {
  static const std::vector<Damage> table = {
      // Missing files.
      {"no CONFIG.CV", "omit CONFIG.CV\n", 1, missing("@\\CONFIG.CV"), Output::none},
      {"no MESSAGES.CV", "omit MESSAGES.CV\n", 1, missing("@/MESSAGES.CV"), Output::none},
      {"no MSGINFO.BBS", "omit MSGINFO.BBS\n", 1, missing("@/MSGINFO.BBS"), Output::none},
      {"no MSGIDX.BBS", "omit MSGIDX.BBS\n", 1, missing("@/MSGIDX.BBS"), Output::none},
      {"no MSGHDR.BBS", "omit MSGHDR.BBS\n", 1, missing("@/MSGHDR.BBS"), Output::none},
      {"no MSGTXT.BBS", "omit MSGTXT.BBS\n", 1, missing("@/MSGTXT.BBS"), Output::none},
      // Files cut at a record boundary and inside a record.
      {"CONFIG.CV one byte short", "truncate CONFIG.CV 3185\n", 1, short_configuration(3185), Output::none},
      {"CONFIG.CV empty", "truncate CONFIG.CV 0\n", 1, short_configuration(0), Output::none},
      {"MESSAGES.CV without board 2's record", "truncate MESSAGES.CV 128\n", 0, success, Output::some},
      {"MESSAGES.CV cut inside board 2's record", "truncate MESSAGES.CV 140\n", 0, success, Output::some},
      {"MESSAGES.CV empty", "truncate MESSAGES.CV 0\n", 0, success, Output::some},
      {"MSGINFO.BBS empty", "truncate MSGINFO.BBS 0\n", 1, ends_early("Unable to read MSGINFO file", "MSGINFO.BBS"),
       Output::none},
      {"MSGINFO.BBS one byte short", "truncate MSGINFO.BBS 405\n", 1,
       ends_early("Unable to read MSGINFO file", "MSGINFO.BBS"), Output::none},
      {"MSGIDX.BBS empty", "truncate MSGIDX.BBS 0\n", 1, ends_early("Unexpected End Of MSGIDX File", "MSGIDX.BBS"),
       Output::some},
      {"MSGIDX.BBS without its last entry", "truncate MSGIDX.BBS 6\n", 1,
       ends_early("Unexpected End Of MSGIDX File", "MSGIDX.BBS"), Output::some},
      {"MSGIDX.BBS cut inside its last entry", "truncate MSGIDX.BBS 8\n", 1,
       ends_early("Unexpected End Of MSGIDX File", "MSGIDX.BBS"), Output::some},
      {"MSGHDR.BBS without message 3", "truncate MSGHDR.BBS 374\n", 1,
       ends_early("Unexpected End Of MSGHDR File", "MSGHDR.BBS"), Output::some},
      {"MSGHDR.BBS cut inside message 3", "truncate MSGHDR.BBS 400\n", 1,
       ends_early("Unexpected End Of MSGHDR File", "MSGHDR.BBS"), Output::some},
      {"MSGHDR.BBS cut inside message 1", "truncate MSGHDR.BBS 186\n", 1,
       ends_early("Unexpected End Of MSGHDR File", "MSGHDR.BBS"), Output::some},
      {"MSGTXT.BBS without message 3's block", "truncate MSGTXT.BBS 768\n", 1,
       ends_early("Unexpected End Of MSGTXT File", "MSGTXT.BBS"), Output::some},
      {"MSGTXT.BBS whose last block is short", "truncate MSGTXT.BBS 1023\n", 1,
       ends_early("Unexpected End Of MSGTXT File", "MSGTXT.BBS"), Output::some},
      {"MSGTXT.BBS cut inside message 1's second block", "truncate MSGTXT.BBS 300\n", 1,
       ends_early("Unexpected End Of MSGTXT File", "MSGTXT.BBS"), Output::some},
      // Count bytes above their capacity.
      {"header counts above capacity", "message 4 2\n  from_count 200\n  to_count 255\n  subject_count 73\nend\n", 0,
       success, Output::some},
      {"board name count above the record", "board 2 \"Sysop Corner\" count 255\n", 0, success, Output::some},
      {"message_base_path count above its field", "message_base_path_count 255\n", 0, success, Output::as_if_whole},
      // Sixty characters fill the field: the bytes after it (system_path's count) are not part of it.
      {"message_base_path filling its field, count above it",
       "message_base_path \"bbs" + repeated("/.", 28) + "/\"\nmessage_base_path_count 255\n", 0, success,
       Output::as_if_whole},
      {"system_path count above its field", "system_path_count 255\n", 0, success, Output::as_if_whole},
      // NUL bytes inside fields.
      {"NUL inside header fields and text",
       "message 4 2\n  from \"Pat\\0Sample\"\n  subject \"\\0\"\n  line \"a\\0b\"\nend\n", 0, success, Output::some},
      {"NUL inside a board name", "board 1 \"Gen\\0eral\"\n", 0, success, Output::some},
      {"NUL ending a directory", "message_base_path \"@/\\0JUNK\"\nsystem_path \"@\\0\\\\JUNK\"\n", 0, success,
       Output::as_if_whole},
      // Active counts above and below the live entries.
      {"active count above the live entries", "active 1 3\n", 1,
       ends_early("Unexpected End Of MSGIDX File", "MSGIDX.BBS"), Output::some},
      {"active count for a board without entries", "active 7 1\n", 1,
       ends_early("Unexpected End Of MSGIDX File", "MSGIDX.BBS"), Output::some},
      {"largest active count", "active 2 65535\n", 1, ends_early("Unexpected End Of MSGIDX File", "MSGIDX.BBS"),
       Output::some},
      {"active count below the live entries", "active 1 1\n", 0, success, Output::some},
      {"active count 0 for a board with entries", "active 1 0\n", 0, success, Output::some},
      // Index entries naming board 0 and boards above 200.
      {"index entries of boards 0, 201 and 255", "index 1 0\nindex 2 201\nindex 3 255\n", 0, success,
       Output::as_if_whole},
      {"deleted entries", "index -1 1\nindex 65535 2\n", 0, success, Output::as_if_whole},
      // Message numbers 0, negative and beyond the header file.
      {"message number 0", "index 0 1\n", 1, ends_early("Unexpected End Of MSGHDR File", "MSGHDR.BBS"), Output::some},
      {"message number -2", "index -2 1\n", 1, ends_early("Unexpected End Of MSGHDR File", "MSGHDR.BBS"), Output::some},
      {"message number -32768", "index -32768 2\n", 1, ends_early("Unexpected End Of MSGHDR File", "MSGHDR.BBS"),
       Output::some},
      {"message number beyond the header file", "index 4 1\n", 1,
       ends_early("Unexpected End Of MSGHDR File", "MSGHDR.BBS"), Output::some},
      {"largest message number", "index 32767 2\n", 1, ends_early("Unexpected End Of MSGHDR File", "MSGHDR.BBS"),
       Output::some},
      // Text blocks beyond the text file.
      {"first_block beyond the text file", "message 4 2\n  first_block 5\n  line \"x\"\nend\n", 1,
       ends_early("Unexpected End Of MSGTXT File", "MSGTXT.BBS"), Output::some},
      {"largest first_block and block_count",
       "message 4 2\n  first_block 65535\n  block_count 65535\n  line \"x\"\nend\n", 1,
       ends_early("Unexpected End Of MSGTXT File", "MSGTXT.BBS"), Output::some},
      {"block_count running past the text file", "message 4 2\n  first_block 4\n  block_count 2\n  line \"x\"\nend\n",
       1, ends_early("Unexpected End Of MSGTXT File", "MSGTXT.BBS"), Output::some},
  };
  return table;
}

TEST(CorruptBase, EveryDamageEndsWithItsBoxAndLeavesTheBaseAsItWas) {
  TempDir whole;
  ASSERT_EQ(make_base(whole.path, base_description), 0);
  Outcome clean = export_all(whole, {"-OUT", "OUT.TXT"});
  ASSERT_EQ(clean.run.status, 0);
  const std::string whole_output = read_file(whole / "OUT.TXT");
  ASSERT_NE(whole_output.find("Second block."), std::string::npos);

  for (const Damage& d : damages()) {
    TempDir dir;
    std::string base = dir / "bbs";
    ASSERT_EQ(make_base(dir.path, base_description + replace_at(d.description, base)), 0) << d.what;
    std::string box = replace_at(d.box, base);

    Outcome single = export_all(dir, {"-OUT", "OUT.TXT"});
    EXPECT_EQ(single.run.status, d.status) << d.what;
    EXPECT_EQ(single.run.err, box) << d.what;
    EXPECT_EQ(single.difference, "") << d.what;
    std::string output = read_file(dir / "OUT.TXT");
    switch (d.output) {
      case Output::none:
        EXPECT_EQ(output, "<missing>") << d.what;
        break;
      case Output::some:
        EXPECT_NE(output, "<missing>") << d.what;
        break;
      case Output::as_if_whole:
        EXPECT_EQ(output, whole_output) << d.what;
        break;
    }

    Outcome per_board = export_all(dir, {"-MULTIPLE", "-OUT", "OUT.TXT"});
    EXPECT_EQ(per_board.run.status, d.status) << d.what << ", one file per board";
    EXPECT_EQ(per_board.run.err, box) << d.what << ", one file per board";
    EXPECT_EQ(per_board.difference, "") << d.what << ", one file per board";
  }
}

// A read that fails (a bad sector) keeps the box the format gives, but its line says
// what happened: a read error, not a file that ends early. A board record that cannot
// be read leaves the board without its name, as a short one does, and is told too.
TEST(CorruptBase, AFailedReadIsToldAsOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's run time must come first among the preloaded libraries";
#endif
  TempDir dir;
  ASSERT_EQ(make_base(dir.path, base_description), 0);
  const std::string base = dir / "bbs";
  auto cannot_read = [&](const std::string& file) {
    std::string paths = base + "/" + file;
    if (file == "CONFIG.CV") paths = base + "\\CONFIG.CV (" + paths + ")";
    return "cannot read " + paths + ": Input/output error";
  };
  auto failed = [&](const char* box, const std::string& file) { return error_box(box) + report(cannot_read(file)); };
  auto nameless = [&](int board) {
    return report(cannot_read("MESSAGES.CV") + "; board " + std::to_string(board) + " is exported without its name");
  };
  const struct {
    const char* file;
    int status;
    std::string err;
  } reads[] = {
      {"CONFIG.CV", 1, failed("Unable To Read Configuration", "CONFIG.CV")},
      {"MESSAGES.CV", 0, nameless(1) + nameless(2)},
      {"MSGINFO.BBS", 1, failed("Unable to read MSGINFO file", "MSGINFO.BBS")},
      {"MSGIDX.BBS", 1, failed("Unexpected End Of MSGIDX File", "MSGIDX.BBS")},
      {"MSGHDR.BBS", 1, failed("Unexpected End Of MSGHDR File", "MSGHDR.BBS")},
      {"MSGTXT.BBS", 1, failed("Unexpected End Of MSGTXT File", "MSGTXT.BBS")},
  };
  for (const auto& r : reads) {
    for (const char* mode : {"-OUT", "-MULTIPLE"}) {
      std::vector<std::string> options = {"-OUT", "OUT.TXT"};
      if (mode == std::string("-MULTIPLE")) options.insert(options.begin(), mode);
      Outcome outcome = export_all(dir, options, {{"LD_PRELOAD", CVX_FAILING_READ}, {"CVX_FAIL_READ", r.file}});
      EXPECT_EQ(outcome.run.status, r.status) << r.file << " " << mode;
      EXPECT_EQ(outcome.run.err, r.err) << r.file << " " << mode;
      EXPECT_EQ(outcome.difference, "") << r.file << " " << mode;
    }
  }
}

// A directory, a pipe or an endless device where a file should be is no file: it
// cannot be opened, as a directory could not be on DOS, and nothing waits on it.
TEST(CorruptBase, NoPlainFileInPlaceOfAFileCannotBeOpened) {
  const char* files[] = {"CONFIG.CV", "MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};
  for (const char* kind : {"directory", "pipe", "device"}) {
    for (const char* file : files) {
      TempDir dir;
      ASSERT_EQ(make_base(dir.path, base_description + std::string("omit ") + file + "\n"), 0) << file;
      std::string in_place = dir / "bbs/" + file;
      if (kind == std::string("directory")) {
        test::make_dir(in_place);
      } else if (kind == std::string("pipe")) {
        ASSERT_EQ(::mkfifo(in_place.c_str(), 0600), 0);
      } else {
        ASSERT_EQ(::symlink("/dev/zero", in_place.c_str()), 0);
      }
      std::string separator = file == std::string("CONFIG.CV") ? "\\" : "/";
      Outcome outcome = export_all(dir, {"-OUT", "OUT.TXT"});
      EXPECT_EQ(outcome.run.status, 1) << kind << " " << file;
      std::string dos_path = dir / "bbs" + separator + file;
      std::string paths = separator == "/" ? dos_path : dos_path + " (" + in_place + ")";
      std::string reason = kind == std::string("directory") ? "Is a directory" : "not a plain file";
      EXPECT_EQ(outcome.run.err, file_error_box(dos_path) + report("cannot open " + paths + ": " + reason))
          << kind << " " << file;
      EXPECT_EQ(outcome.difference, "") << kind << " " << file;
    }
  }
}

// What a damaged field becomes in the exported header: cut at its capacity (the bytes
// after it belong to the next field or record), cut at a NUL, or an empty board name
// for a board record that cannot be read whole.
TEST(CorruptBase, DamagedFieldsAreCutAtTheirCapacityOrTheirNul) {
  const std::string f35(35, 'F'), t35(35, 'T'), s72(72, 'S'), n127(127, 'N');
  const std::string full_fields = "message 9 3\n  from \"" + f35 + "\"\n  from_count 200\n  to \"" + t35 +
                                  "\"\n  to_count 36\n  subject \"" + s72 +
                                  "\"\n  subject_count 255\n  date \"03-14-94\"\n  date_count 9\n"
                                  "  time \"09:12\"\n  time_count 6\n  line \"x\"\nend\n";
  struct Case {
    const char* what;
    std::string description;
    std::vector<std::string> lines;  // header lines the output must hold, as written
  } cases[] = {
      {"every header field full, its count above capacity",
       // Message 10 follows, so the bytes after message 9's subject are not zeros.
       "board 3 \"" + n127 + "\" count 255\n" + full_fields + "message 10 3\n  from \"X\"\nend\n",
       {"Message : #9 - " + n127 + " (1 of 2) ", "   Date : 03-14-94 09:12", "   From : " + f35, "     To : " + t35,
        "Subject : " + s72}},
      {"NUL inside fields",
       "board 1 \"Gen\\0eral\"\nmessage 9 1\n  from \"Pat\\0Sample\"\n  subject \"\\0Hidden\"\nend\n",
       {"Message : #1 - Gen (1 of 3) ", "   From : Pat", "Subject : "}},
      {"board record cut short", "truncate MESSAGES.CV 140\n", {"Message : #2 -  (1 of 1) "}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(make_base(dir.path, base_description + c.description), 0) << c.what;
    Outcome outcome = export_all(dir, {"-OUT", "OUT.TXT"});
    EXPECT_EQ(outcome.run.status, 0) << c.what;
    EXPECT_EQ(outcome.difference, "") << c.what;
    std::string output = read_file(dir / "OUT.TXT");
    for (const std::string& line : c.lines) {
      EXPECT_NE(output.find("\r\n" + line + "\r\n"), std::string::npos) << c.what << ": " << line;
    }
  }
}

}  // namespace
}  // namespace cvx
