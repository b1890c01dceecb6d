// The archive formats read by other programs: every mailbox by Python's mailbox
// module and every JSON Lines file by jq and Python's json, each message compared
// field by field with the UTF-8 text export of the same selection and the IDs of the
// two formats with each other (tests/e2e/scripts/archive_check.py); and what a run
// that stops leaves behind: the archive it would have replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/lines.h"
#include "support/run_binary.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::cvx_binary;
using test::file_exists;
using test::list_dir;
using test::make_base;
using test::read_file;
using test::run_binary;
using test::RunResult;
using test::TempDir;

const char archive_check[] = CVX_SOURCE_DIR "/tests/e2e/scripts/archive_check.py";

// Accents, box-drawing characters, From lines in bodies, control bytes in names and
// subjects, empty names and subjects, unreadable dates, names that must be quoted
// or encoded, a long subject to fold, a message number given twice, reply chains
// through deleted, looping and missing links.
const char awkward_base[] = R"(
board 1 "Café Crème"
board 2 "╔═ Sysop Corner ═╗"
board 3 "Empty Board" count 0
board 4 "Quiet Board"

message 1 1
  from "Zoë Ünal"
  to "Ångström Åsa"
  subject "Größe ╔══╗ über alles"
  date "01-02-94"
  time "12:00"
  next 2
  text "\x01MSGID: 1:555/3 11aa22bb\r"
  line "From the desk of the sysop"
  line ">From a quoted line"
  line ">>From deeper"
  line "From"
  line "Fromage is not a From line"
  line "Box: ╔══════╗ and ½ of ¼"
end

message 2 1
  from "Ctl\x07Bell\eEsc\x7fDel"
  to "Tab\there"
  subject "\x01kludge-like\x02 subject\x1f"
  date "02/29/96"
  time "23:59"
  prev 1
  next 3
  line "Leap day."
end

message 3 1
  from ""
  to ""
  subject ""
  date "13-45-94"
  time "10:00"
  prev 2
  line "No names, no subject, no real date."
end

message 4 1
  from "Dr. \"Bob\" O'Neil, Jr."
  to "  spaced  out "
  subject "=?UTF-8?B?Zm9v?= is not encoded, and this subject runs on long enough to fold"
  date "02-29-93"
  time ""
  prev 3
  text "Line one\rLast line without its carriage return"
end

message 5 2
  from "Sysop"
  to "All"
  subject "ééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééééé"
  date "12-31-69"
  time "25:00"
  prev 4
  text "\x01PID: Test 1\r\x01TZUTC: 0100\r"
  line "A reply whose parent sits on another board."
  text "Text with a \x01kludge in the middle\r"
end

message 6 2
  header_number 5
  from "Sysop"
  to "All"
  subject "The same number again"
  date "1-2-94"
  time "9:00"
  line "Written under message 5's number."
end

message 7 4
  from "Robin Placeholder"
  to "All"
  subject "Loop"
  date "06-15-99"
  time "00:00"
  prev 7
  line "I answer myself."
end

message 8 4
  from "Robin Placeholder"
  to "All"
  subject "Answer to a deleted message"
  date "06-16-99"
  time "08:15"
  prev 9
  line "My parent was deleted."
end

message 9 4
  deleted
  from "Gone"
  subject "Deleted"
  line "Never exported."
end

message 10 4
  from "Robin Placeholder"
  to "All"
  subject "Answer to a message not in the base"
  date "06-17-99"
  time "08:15"
  prev 30000
  line "My parent never was."
end
)";

class ArchiveFormats : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv = dir / "bbs";

  void SetUp() override { ASSERT_EQ(make_base(dir.path, awkward_base), 0); }

  RunResult export_to(const std::string& out, const std::vector<std::string>& options, const char* cvx_text = nullptr,
                      const std::string& base = "") {
    std::vector<std::string> args = {"EXPORT", "-B", "*", "-OUT", out};
    args.insert(args.end(), options.begin(), options.end());
    std::string where = base.empty() ? cv : base;
    return run_binary(
        cvx_binary, args,
        {{"CV", where.c_str()}, {"CVX_DRIVE_C", where.c_str()}, {"CVX_TEXT", cvx_text}, {"CVX_TRANSCRIPT", "all"}},
        dir.path);
  }

  // The shell's answer: its status and what it wrote.
  RunResult shell(const std::string& command) { return test::run_shell(command, dir.path); }

  // The From line's domain of the first message of a mailbox.
  std::string domain_of(const std::string& mbox) {
    std::string text = read_file(dir / mbox);
    std::size_t at = text.find('@');
    return text.substr(at + 1, text.find(' ', at) - at - 1);
  }

  // Text export, mailbox and JSON Lines of the same selection, each archive checked
  // against the text; the number of messages compared.
  // `stem`: the name of the file compared, without its extension (a board's file
  // with -MULTIPLE).
  void check_all_formats(const std::vector<std::string>& options, int messages, const std::string& base = "",
                         const std::string& stem = "ALL") {
    ASSERT_EQ(export_to("ALL.TXT", options, "utf8", base).status, 0);
    RunResult r = export_to(
        "ALL.MBOX",
        [&] {
          auto o = options;
          o.push_back("--format=mbox");
          return o;
        }(),
        nullptr, base);
    ASSERT_EQ(r.status, 0) << r.err;
    r = export_to(
        "ALL.JSONL",
        [&] {
          auto o = options;
          o.push_back("--format=jsonl");
          return o;
        }(),
        nullptr, base);
    ASSERT_EQ(r.status, 0) << r.err;

    std::string expected = std::to_string(messages) + "\n";
    std::string text = stem + ".TXT", mbox = stem + ".MBOX", jsonl = stem + ".JSONL";
    r = shell("python3 " + std::string(archive_check) + " mbox " + text + " " + mbox + " " + domain_of(mbox));
    EXPECT_EQ(r.out, expected) << r.err;
    r = shell("python3 " + std::string(archive_check) + " jsonl " + text + " " + jsonl);
    EXPECT_EQ(r.out, expected) << r.err;
    r = shell("python3 " + std::string(archive_check) + " ids " + mbox + " " + jsonl);
    EXPECT_EQ(r.out, expected) << r.err;
    // jq: every line on its own is one object, and there are as many as messages.
    r = shell(
        "n=0; while IFS= read -r line; do printf '%s\\n' \"$line\" | jq -e 'type == \"object\"' >/dev/null "
        "|| exit 1; n=$((n+1)); done < " +
        jsonl + "; echo $n");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, expected);
  }
};

TEST_F(ArchiveFormats, EveryMessageReadsBackAsTheTextExportSaysWithAndWithoutKludges) {
  ASSERT_NO_FATAL_FAILURE(check_all_formats({}, 9));
  ASSERT_NO_FATAL_FAILURE(check_all_formats({"-KLUDGE"}, 9));
  ASSERT_NO_FATAL_FAILURE(check_all_formats({"-B", "2", "-MULTIPLE"}, 2, "", "ALL002"));
}

TEST_F(ArchiveFormats, TheSampleBaseReadsBackAsTheTextExportSays) {
  std::string base = dir / "sample";
  ASSERT_EQ(test::make_sample_base(base), 0);
  ASSERT_NO_FATAL_FAILURE(check_all_formats({}, 21, base));
  ASSERT_NO_FATAL_FAILURE(check_all_formats({"-KLUDGE", "-FROM", "sysop"}, 5, base));
}

// A message longer than the output file's whole buffer (256 KiB) between two short
// ones: each archive is made in the buffer until it outgrows it, and its lines are
// the plain ones most text has, broken where they pass 80 characters, with the bytes
// each format changes (quotes, backslashes, box characters, From lines) among them.
TEST_F(ArchiveFormats, AMessageLongerThanTheOutputBufferReadsBackWhole) {
  std::string description = "board 1 \"Long Board\"\n";
  auto message = [&](int number, int lines) {
    description += "message " + std::to_string(number) + " 1\n  from \"Pat Example\"\n  to \"All\"\n";
    description += "  subject \"Length " + std::to_string(lines) + "\"\n  date \"03-04-95\"\n  time \"10:00\"\n";
    for (int i = 0; i < lines; ++i) {
      std::string line = "line " + std::to_string(i) + " of plain words that runs on for a while";
      if (i % 7 == 0) line += " and on past the eightieth column where the body rules break it";
      if (i % 11 == 0) line += " with \\\"quotes\\\" and a back\\\\slash";
      if (i % 13 == 0) line += " ╔══╗ box";
      if (i % 17 == 0) line = "From the middle of a line " + std::to_string(i);
      description += "  line \"" + line + "\"\n";
    }
    description += "end\n";
  };
  message(1, 3);
  message(2, 5000);
  message(3, 2);
  ASSERT_EQ(make_base(dir.path, description, "long"), 0);
  ASSERT_NO_FATAL_FAILURE(check_all_formats({}, 3, dir / "long"));
}

// The kludge lines of every message, whether or not they stay in the text; what jq
// reads of them.
TEST_F(ArchiveFormats, JsonLinesKeepEveryKludgeLineWithOrWithoutKludgeOption) {
  const std::string kludges_by_number = "jq -r '\"\\(.number) \\(.kludges | join(\"|\"))\"' ";
  // Message 2's subject holds a byte 1, but a kludge is a line of the text.
  const std::string expected =
      "1 MSGID: 1:555/3 11aa22bb\n2 \n3 \n4 \n5 PID: Test 1|TZUTC: 0100|kludge in the middle\n5 \n7 \n8 \n10 \n";
  for (bool with_kludges : {false, true}) {
    std::vector<std::string> options = {"--format=jsonl"};
    if (with_kludges) options.push_back("-KLUDGE");
    ASSERT_EQ(export_to("K.JSONL", options).status, 0);
    RunResult r = shell(kludges_by_number + "K.JSONL");
    EXPECT_EQ(r.out, expected) << "with -KLUDGE: " << with_kludges << r.err;
    // Only the text changes with -KLUDGE.
    r = shell("jq -r 'select(.number == 1) | .text' K.JSONL | head -1");
    EXPECT_EQ(r.out, with_kludges ? "MSGID: 1:555/3 11aa22bb\n" : "From the desk of the sysop\n");
  }
}

// A thread holds together where the selection left the parents out: the ancestors
// are read through the reply links whether or not they are exported, and named by
// their own IDs; a message names no parent that is itself, deleted or not in the
// index.
TEST_F(ArchiveFormats, ReferencesFollowTheReplyLinksBeyondTheSelection) {
  ASSERT_EQ(export_to("T.MBOX", {"--format=mbox", "--domain=bbs.example"}).status, 0);
  // Each message's Message-ID, In-Reply-To and References, in the file's order.
  const std::string fields =
      "python3 -c \"import mailbox, sys\n"
      "for m in mailbox.mbox(sys.argv[1]):\n"
      "    print(m['Message-ID'], m['In-Reply-To'], ' '.join((m['References'] or 'None').split()))\" ";
  RunResult r = shell(fields + "T.MBOX");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = test::lines_of(r.out);
  ASSERT_EQ(lines.size(), 9u) << r.out;
  std::vector<std::string> ids;
  for (const std::string& line : lines) ids.push_back(line.substr(0, line.find(' ')));
  // In export order: 1 2 3 4 on board 1, 5 and 6 (whose header says 5) on board 2,
  // 7 (answers itself), 8 (answers deleted 9) and 10 (answers 30000) on board 4.
  const std::string& id1 = ids[0];
  const std::string& id2 = ids[1];
  const std::string& id3 = ids[2];
  const std::string& id4 = ids[3];
  const std::vector<std::string> expected = {
      id1 + " None None",
      id2 + " " + id1 + " " + id1,
      id3 + " " + id2 + " " + id1 + " " + id2,
      id4 + " " + id3 + " " + id1 + " " + id2 + " " + id3,
      ids[4] + " " + id4 + " " + id1 + " " + id2 + " " + id3 + " " + id4,
      ids[5] + " None None",
      ids[6] + " None None",
      ids[7] + " None None",
      ids[8] + " None None",
  };
  EXPECT_EQ(lines, expected);
  for (const std::string& id : ids) EXPECT_EQ(id.size(), std::string("<0123456789abcdef@bbs.example>").size()) << id;

  // Up to message 5: its ancestors are named as before, with the same IDs.
  ASSERT_EQ(export_to("FIVE.MBOX", {"--format=mbox", "--domain=bbs.example", "-B", "2", "-LAST", "5"}).status, 0);
  r = shell(fields + "FIVE.MBOX");
  lines = test::lines_of(r.out);
  ASSERT_FALSE(lines.empty()) << r.err;
  EXPECT_EQ(lines.back(), expected[4]);
}

TEST_F(ArchiveFormats, TheFirstMessageHasTheseHeaderFields) {
  ASSERT_EQ(export_to("ONE.MBOX", {"--format=mbox", "--domain=bbs.example", "-B", "1", "-LAST", "1"}).status, 0);
  EXPECT_EQ(read_file(dir / "ONE.MBOX"),
            "From zo.nal@bbs.example Sun Jan  2 12:00:00 1994\n"
            "From: =?UTF-8?B?Wm/DqyDDnG5hbA==?= <zo.nal@bbs.example>\n"
            "To: =?UTF-8?B?w4VuZ3N0csO2bSDDhXNh?= <ngstr.m.sa@bbs.example>\n"
            "Subject: =?UTF-8?B?R3LDtsOfZSDilZTilZDilZDilZcgw7xiZXIgYWxsZXM=?=\n"
            "Date: Sun, 02 Jan 1994 12:00:00 -0000\n"
            "X-BBS-Date: 01-02-94 12:00\n"
            "Message-ID: <16f234cd856451e7@bbs.example>\n"
            "X-BBS-ID-Rule: 2\n"
            "X-BBS-Next-Reply: 2\n"
            "X-BBS-Board: =?UTF-8?B?MSBDYWbDqSBDcsOobWU=?=\n"
            "List-Id: =?UTF-8?B?Q2Fmw6kgQ3LDqG1l?= <board-1.bbs.example>\n"
            "X-BBS-Message: 1 (1 of 4)\n"
            "MIME-Version: 1.0\n"
            "Content-Type: text/plain; charset=utf-8\n"
            "Content-Transfer-Encoding: 8bit\n"
            "\n"
            ">From the desk of the sysop\n"
            ">>From a quoted line\n"
            ">>>From deeper\n"
            "From\n"
            "Fromage is not a From line\n"
            "Box: ╔══════╗ and ½ of ¼\n"
            "\n");
}

// One file per board, the extension kept whole; a selected board without messages
// gets an empty file. CVX_TEXT changes nothing in an archive.
TEST_F(ArchiveFormats, OneFilePerBoardKeepsTheExtensionWhole) {
  for (const char* format : {"mbox", "jsonl"}) {
    SCOPED_TRACE(format);
    std::string out = std::string("bbs.") + format;
    ASSERT_EQ(
        export_to(out, {std::string("--format=") + format, "-MULTIPLE", "-TO", "nobody-at-all", "-B", "4"}).status, 0);
    EXPECT_TRUE(file_exists(dir / ("bbs004." + std::string(format))));
    EXPECT_EQ(read_file(dir / ("bbs004." + std::string(format))), "");
    ASSERT_EQ(export_to(out, {std::string("--format=") + format, "-MULTIPLE"}).status, 0);
    for (const char* board : {"001", "002", "004"}) {
      EXPECT_TRUE(file_exists(dir / ("bbs" + std::string(board) + "." + format))) << list_dir(dir.path);
    }
    EXPECT_FALSE(file_exists(dir / ("bbs003." + std::string(format))));
    std::string plain = read_file(dir / ("bbs001." + std::string(format)));
    ASSERT_EQ(export_to(out, {std::string("--format=") + format, "-MULTIPLE"}, "cp437").status, 0);
    EXPECT_EQ(read_file(dir / ("bbs001." + std::string(format))), plain);
    ASSERT_EQ(export_to(out, {std::string("--format=") + format, "-MULTIPLE", "--charset=utf8"}, "utf8").status, 0);
    EXPECT_EQ(read_file(dir / ("bbs001." + std::string(format))), plain);
  }
}

// The archives are UTF-8 whatever is asked: --charset=cp437 is refused with them, and
// so is a CVX_TEXT that cannot be used, before anything is opened.
TEST_F(ArchiveFormats, ACharsetTheyCannotHaveIsRefused) {
  struct Case {
    std::vector<std::string> options;
    const char* cvx_text;
    const char* complaint;
  } cases[] = {
      {{"--format=mbox", "--charset=cp437"},
       nullptr,
       "cvx: --charset=cp437 cannot be used with --format=mbox, which is always UTF-8\n"},
      {{"--charset=cp437", "--format=jsonl"},
       nullptr,
       "cvx: --charset=cp437 cannot be used with --format=jsonl, which is always UTF-8\n"},
      {{"--format=mbox"}, "latin1", "cvx: CVX_TEXT must be utf8 or cp437, or be unset\n"},
  };
  for (const Case& c : cases) {
    RunResult r = export_to("REFUSED.MBOX", c.options, c.cvx_text);
    EXPECT_NE(r.status, 0) << c.complaint;
    EXPECT_EQ(r.err.rfind(c.complaint, 0), 0u) << r.err;
    EXPECT_FALSE(file_exists(dir / "REFUSED.MBOX")) << c.complaint;
  }
}

// Nothing of where the base lies goes into an archive: the same base copied to
// another directory exports the same bytes, at the constant domain unless --domain
// gives one.
TEST_F(ArchiveFormats, TheSameBaseElsewhereExportsTheSameBytes) {
  ASSERT_EQ(shell("mkdir -p moved/further && cp -r bbs moved/further/bbs").status, 0);
  for (const char* format : {"mbox", "jsonl"}) {
    SCOPED_TRACE(format);
    std::string option = std::string("--format=") + format;
    ASSERT_EQ(export_to("HERE.OUT", {option}).status, 0);
    ASSERT_EQ(export_to("THERE.OUT", {option}, nullptr, dir / "moved/further/bbs").status, 0);
    std::string here = read_file(dir / "HERE.OUT");
    ASSERT_GT(here.size(), 1000u);
    EXPECT_EQ(read_file(dir / "THERE.OUT"), here);
    EXPECT_NE(here.find("@cvx.invalid>"), std::string::npos);
    if (std::string(format) == "mbox") {
      EXPECT_EQ(domain_of("HERE.OUT"), "cvx.invalid");
    }
    ASSERT_EQ(export_to("NAMED.OUT", {option, "--domain=harbour.example"}).status, 0);
    std::string named = read_file(dir / "NAMED.OUT");
    EXPECT_EQ(named.find("cvx.invalid"), std::string::npos);
    EXPECT_NE(named.find("@harbour.example>"), std::string::npos);
  }
}

// A run that stops (the file size limit, on a base larger than the output buffer; a
// signal part-way; a text block that cannot be read) leaves last night's archive
// byte for byte, and says so; no hidden file stays beside it.
TEST_F(ArchiveFormats, AStoppedRunLeavesLastNightsArchiveAsItWas) {
  std::string big = dir / "big";
  ASSERT_EQ(run_binary(CVX_BINARY_DIR "/mkbase", {"--generate", "--messages", "3000", "--boards", "3", big}).status, 0);
  RunResult r;
  for (std::string format : {"mbox", "jsonl"}) {
    SCOPED_TRACE(format);
    std::string night = "NIGHT." + format;
    // Last night's: board 1 alone.
    ASSERT_EQ(export_to(night, {"--format=" + format, "-B", "1"}, nullptr, big).status, 0);
    std::string last_night = read_file(dir / night);
    ASSERT_GT(last_night.size(), 0u);
    // ulimit -f counts blocks of 512 bytes: a limit past the first buffer's worth.
    r = shell("ulimit -f 1500; CV='" + big + "' CVX_TRANSCRIPT=all " + cvx_binary + " EXPORT -B '*' -OUT " + night +
              " --format=" + format + " </dev/null");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cvx: " + night + " was left as it was\n"), std::string::npos) << r.err;
    EXPECT_TRUE(read_file(dir / night) == last_night);
    EXPECT_EQ(list_dir(dir.path).find(".cvx-"), std::string::npos) << list_dir(dir.path);
  }

  // Ended by a signal part-way: whatever delay it comes after, the name holds last
  // night's file or the whole new one.
  ASSERT_EQ(export_to("FULL.jsonl", {"--format=jsonl"}, nullptr, big).status, 0);
  std::string whole = read_file(dir / "FULL.jsonl");
  ASSERT_EQ(export_to("SIG.jsonl", {"--format=jsonl", "-B", "2"}, nullptr, big).status, 0);
  std::string last_night = read_file(dir / "SIG.jsonl");
  int cut_short = 0;
  for (int delay_ms : {5, 10, 20, 30, 45, 60, 80, 100}) {
    // err made first: a signal that comes before the run has even opened it must find
    // nothing said, not no file.
    r = shell(": >err; CV='" + big + "' " + cvx_binary +
              " EXPORT -B '*' -OUT SIG.jsonl --format=jsonl </dev/null 2>err &" + " pid=$!; sleep " +
              std::to_string(delay_ms / 1000.0) + "; kill -TERM $pid; wait $pid; echo $?");
    std::string left = read_file(dir / "SIG.jsonl");
    EXPECT_EQ(list_dir(dir.path).find(".cvx-"), std::string::npos) << delay_ms << " ms: " << list_dir(dir.path);
    std::string said = read_file(dir / "err");
    // Done before the signal came, or past its rename when it came (the directory's
    // fsync takes a while): the whole new file, and nothing said of the old one.
    if (r.out != "143\n" || (left == whole && left != last_night)) {
      EXPECT_TRUE(left == whole) << delay_ms;
      EXPECT_EQ(said, "") << delay_ms;
      last_night = whole;
      continue;
    }
    EXPECT_TRUE(left == last_night) << "changed by a run ended after " << delay_ms << " ms";
    // Said once the new file was begun; a signal before that finds nothing to say.
    if (said.empty()) continue;
    ++cut_short;
    EXPECT_EQ(said, "cvx: SIG.jsonl was left as it was\n") << delay_ms;
  }
  EXPECT_GT(cut_short, 0) << "no run was still writing when its signal came";

  // The text file of the base cut inside message 5's text, as during a pack.
  for (std::string format : {"mbox", "jsonl"}) {
    ASSERT_EQ(export_to("FULL." + format, {"--format=" + format}).status, 0);
  }
  ASSERT_EQ(shell("truncate -s 1100 '" + cv + "/MSGTXT.BBS'").status, 0);
  for (std::string format : {"mbox", "jsonl"}) {
    SCOPED_TRACE(format);
    std::string full = read_file(dir / ("FULL." + format));
    r = export_to("FULL." + format, {"--format=" + format});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unexpected End Of MSGTXT File"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cvx: FULL." + format + " was left as it was\n"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(dir / ("FULL." + format)), full);
    r = export_to("NEW." + format, {"--format=" + format});
    EXPECT_NE(r.err.find("cvx: NEW." + format + " was not made\n"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(dir / ("NEW." + format)));
  }
}

}  // namespace
}  // namespace cvx
