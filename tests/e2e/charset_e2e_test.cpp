// Code page 437 inside, the operator's UTF-8 outside: arguments, host names, the
// environment's paths, standard error in the locale's charset, and CVX_TEXT=utf8.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/latin1_locale.h"
#include "support/run_binary.h"
#include "support/temp_files.h"
#include "support/transcript.h"

namespace cvx {
namespace {

using test::file_error_box;
using test::list_dir;
using test::make_base;
using test::notices;
using test::read_file;
using test::run_binary;
using test::RunResult;
using test::TempDir;

const char accented_base[] = R"(
board 1 "Café International"
message 1 1
  from "Renée Müller"
  to "All"
  subject "Café ½"
  line "Grüße!"
end
message 2 1
  from "Pat Sample"
  to "All"
  subject "Plain"
  line "Hello."
end
)";

// What `iconv -f CP437 -t UTF-8 | tr -d '\r'` makes of a file.
std::string iconv_of(const std::string& path) {
  std::string command = "iconv -f CP437 -t UTF-8 '" + path + "' | tr -d '\\r'";
  RunResult converted = test::run_shell(command);
  EXPECT_EQ(converted.status, 0) << command << "\n" << converted.err;
  return converted.out;
}

class CharsetEndToEnd : public ::testing::Test {
 protected:
  TempDir dir;
  std::string cv = dir / "bbs";
  void SetUp() override { ASSERT_EQ(make_base(dir.path, accented_base), 0); }
  RunResult run(const std::vector<std::string>& options, std::vector<test::EnvSetting> env = {}) {
    std::vector<std::string> args = {"EXPORT"};
    args.insert(args.end(), options.begin(), options.end());
    env.push_back({"CV", cv.c_str()});
    return run_binary(test::cvx_binary, args, env, dir.path);
  }
};

TEST_F(CharsetEndToEnd, ValuesTypedInUtf8MeetTheCodePage437OfTheBase) {
  struct Case {
    const char* option;
    const char* value;
    bool matches;
  } cases[] = {
      {"-FROM", "Müller", true},    {"-FROM", "renée", true},  // A to Z fold, the accents stay
      {"-FROM", "MÜLLER", false},                              // Ü is another letter than ü
      {"-FROM", "M\x81ller", true},                            // code page 437 bytes, as an old batch file has them
      {"-SUBJECT", "é ½", true},    {"-SUBJECT", "Café ½€", false},  // € is not in code page 437: bytes, as given
  };
  for (const Case& c : cases) {
    RunResult r = run({"-B", "1", c.option, c.value, "-OUT", "OUT.TXT"});
    EXPECT_EQ(r.status, 0) << c.value << r.err;
    std::string text = read_file(dir / "OUT.TXT");
    EXPECT_EQ(text.find("From : Ren\x82\x65 M\x81ller") != std::string::npos, c.matches) << c.value;
    EXPECT_EQ(text.find("Pat Sample"), std::string::npos) << c.value;
  }
}

TEST_F(CharsetEndToEnd, OutputNamesWithAccentsAreUtf8HostNames) {
  struct Case {
    std::vector<std::string> options;
    const char* host_names;
  } cases[] = {
      {{"-OUT", "été.txt"}, "été.txt"},
      {{"-OUT", "\x82t\x82.txt"}, "été.txt"},  // code page 437 bytes: the same file
      {{"-OUT", "€uro.txt"}, "€uro.txt"},      // outside code page 437: by its bytes
      {{"-M", "-OUT", "café.txt"}, "café001.txt"},
      // Per-board names are cut by characters, a character code page 437 lacks
      // counting as one, never inside one.
      {{"-M", "-OUT", "ab€€€€.txt"}, "ab€€€€001.txt"},
      {{"-M", "-OUT", "x.t€xt"}, "x001.t€x"},
      {{"-M", "-OUT", "cafééé€.txt"}, "cafééé001.txt"},  // the cut took the only €
  };
  for (const Case& c : cases) {
    TempDir out;
    std::vector<std::string> options = {"-B", "1"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    options.back() = out.path + "/" + options.back();
    RunResult r = run(options);
    EXPECT_EQ(r.status, 0) << options.back() << r.err;
    EXPECT_EQ(list_dir(out.path), c.host_names) << options.back();
  }
}

// In a path that holds a character code page 437 lacks, every other name is still
// the name typed: each name is its own host text or code page 437.
TEST_F(CharsetEndToEnd, EachNameOfAnOutputPathIsTheNameTyped) {
  struct Case {
    const char* directory;  // made first
    std::vector<std::string> options;
    const char* host_names;  // in that directory afterwards
  } cases[] = {
      {"€", {"-OUT", "€/été.txt"}, "été.txt"},
      {"été", {"-OUT", "été/€.txt"}, "€.txt"},
      {"€", {"-M", "-OUT", "€/cafééé€.txt"}, "cafééé001.txt"},
  };
  for (const Case& c : cases) {
    TempDir out;
    test::make_dir(out / c.directory);
    std::vector<std::string> options = {"-B", "1"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    options.back() = out.path + "/" + options.back();
    RunResult r = run(options);
    EXPECT_EQ(r.status, 0) << options.back() << r.err;
    EXPECT_EQ(list_dir(out / c.directory), c.host_names) << options.back();
  }
  RunResult r = run({"-B", "1", "-OUT", "€nowhere/été.txt"}, {{"CVX_TRANSCRIPT", "all"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, notices() + test::error_box("Unable To Create Output File") +
                       test::report("cannot create the output file €nowhere/été.txt: No such file or directory"));
}

// CONFIG.CV names the message-base directory C:\Café in code page 437; the directory
// is found whether it was unpacked on Unix (UTF-8) or copied from DOS byte for byte.
TEST_F(CharsetEndToEnd, AnInstallationPathInCodePage437IsFoundInUtf8AndAsItsBytes) {
  for (const char* on_disk : {"Café", "Caf\x82"}) {
    TempDir base;
    ASSERT_EQ(
        make_base(base.path, std::string(accented_base) + "message_base_dir msgs\nmessage_base_path \"C:\\\\Café\"\n"),
        0);
    std::string root = base / "bbs";
    ASSERT_EQ(::rename((root + "/msgs").c_str(), (root + "/" + on_disk).c_str()), 0);
    RunResult r = run_binary(test::cvx_binary, {"EXPORT", "-B", "1", "-OUT", "OUT.TXT"},
                             {{"CV", root.c_str()}, {"CVX_DRIVE_C", root.c_str()}}, base.path);
    EXPECT_EQ(r.status, 0) << on_disk << r.err;
    EXPECT_NE(read_file(base / "OUT.TXT").find("Gr\x81\xE1\x65!"), std::string::npos) << on_disk;
  }
}

// CV is host text: the box shows it through code page 437, "?" for what it lacks,
// and a path with such a character still opens.
TEST_F(CharsetEndToEnd, TheInstallationDirectoryOfCvIsShownThroughCodePage437) {
  struct Case {
    std::string cv;
    std::string shown;  // in the box, and as the DOS path in the line
    std::string host;   // as the line quotes the host path
  } cases[] = {
      {dir / "café", dir.path + "/café\\CONFIG.CV", dir.path + "/café"},
      {dir / "€", dir.path + "/?\\CONFIG.CV", dir.path + "/€"},
      {dir / "caf\xE9", dir.path + "/caf?\\CONFIG.CV", dir.path + "/caf\\xe9"},  // not UTF-8 at all
  };
  // The installation on drive C:, so that it can move.
  ASSERT_EQ(make_base(dir.path, accented_base, "on_c", {"--dos-root", "C:\\"}), 0);
  for (const Case& c : cases) {
    RunResult r = run_binary(test::cvx_binary, {"EXPORT", "-B", "1", "-OUT", "OUT.TXT"},
                             {{"CV", c.cv.c_str()}, {"CVX_TRANSCRIPT", "all"}}, dir.path);
    EXPECT_EQ(r.status, 1) << c.cv;
    EXPECT_EQ(r.err,
              notices() + file_error_box(c.shown) +
                  test::report("cannot open " + c.shown + " (" + c.host + "/CONFIG.CV): No such file or directory"))
        << c.cv;
    ASSERT_EQ(::rename((dir / "on_c").c_str(), c.cv.c_str()), 0);
    r = run_binary(test::cvx_binary, {"EXPORT", "-B", "1", "-OUT", "OUT.TXT"},
                   {{"CV", c.cv.c_str()}, {"CVX_DRIVE_C", c.cv.c_str()}}, dir.path);
    EXPECT_EQ(r.status, 0) << c.cv << r.err;
    ASSERT_EQ(::rename(c.cv.c_str(), (dir / "on_c").c_str()), 0);
  }
}

// Box text on standard error in an ISO 8859-1 locale: é as its one byte there.
TEST_F(CharsetEndToEnd, StandardErrorSpeaksTheLocalesCharset) {
  CVX_NEED_LATIN1_LOCALE();
  const std::string& locpath = test::latin1_locale_path();
  std::string nowhere = dir / "café";
  RunResult r =
      run_binary(test::cvx_binary, {"EXPORT", "-B", "1", "-OUT", "OUT.TXT"},
                 {{"CV", nowhere.c_str()}, {"LOCPATH", locpath.c_str()}, {"LC_ALL", test::latin1_locale}}, dir.path);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("FILE ERROR\n\nUnable To Open File\n\n" + dir.path + "/caf\xE9\\CONFIG.CV\n"), std::string::npos)
      << r.err;
}

// Random bodies hold every byte, CR and the control bytes included.
std::string random_bodies_base() {
  std::mt19937 random(437);
  std::string description = "board 1 \"One\"\nboard 2 \"Two\"\n";
  for (int n = 1; n <= 6; ++n) {
    description += "message " + std::to_string(n) + " " + std::to_string(1 + n % 2) +
                   "\n  from \"Sender ü\"\n  to \"All\"\n  subject \"Random ░\"\n  text \"";
    for (int i = 0; i < 400; ++i) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(random() % 256));
      description += hex;
    }
    description += "\"\nend\n";
  }
  return description;
}

TEST(Utf8Export, IsWhatIconvMakesOfTheDefaultFile) {
  struct Case {
    const char* what;
    bool sample;  // the bundled sample base, else random bodies
    std::vector<std::string> options;
    std::vector<std::string> files;
  } cases[] = {
      {"the sample", true, {"-B", "*", "-OUT", "ALL.TXT"}, {"ALL.TXT"}},
      {"random bodies", false, {"-B", "*", "-OUT", "ALL.TXT"}, {"ALL.TXT"}},
      {"random bodies per board", false, {"-M", "-B", "*", "-OUT", "ALL.TXT"}, {"ALL001.TXT", "ALL002.TXT"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string base = dir / "bbs";
    if (c.sample) {
      ASSERT_EQ(run_binary(CVX_BINARY_DIR "/mkbase", {CVX_SOURCE_DIR "/samples/sample-base.txt", base}).status, 0);
    } else {
      ASSERT_EQ(make_base(dir.path, random_bodies_base()), 0);
    }
    test::make_dir(dir / "cp437");
    test::make_dir(dir / "utf8");
    std::vector<std::string> args = {"EXPORT"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run_binary(test::cvx_binary, args, {{"CV", base.c_str()}, {"CVX_TEXT", nullptr}}, dir / "cp437").status,
              0);
    ASSERT_EQ(run_binary(test::cvx_binary, args, {{"CV", base.c_str()}, {"CVX_TEXT", "utf8"}}, dir / "utf8").status, 0);
    for (const std::string& file : c.files) {
      std::string utf8 = read_file(dir / ("utf8/" + file));
      EXPECT_GT(utf8.size(), 1000u) << c.what;
      EXPECT_EQ(utf8, iconv_of(dir / ("cp437/" + file))) << c.what << " " << file;
    }
  }
}

TEST_F(CharsetEndToEnd, CvxTextChoosesTheExportsText) {
  const std::string default_text = [&] {
    EXPECT_EQ(run({"-B", "1", "-OUT", "OUT.TXT"}).status, 0);
    return read_file(dir / "OUT.TXT");
  }();
  ASSERT_NE(default_text.find("\r\n"), std::string::npos);
  std::string utf8_text = iconv_of(dir / "OUT.TXT");
  struct Case {
    const char* value;
    const std::string* written;
  } cases[] = {{"", &default_text},   {"cp437", &default_text}, {"CP437", &default_text}, {"utf8", &utf8_text},
               {"UTF-8", &utf8_text}, {"Utf-8", &utf8_text},    {"uTF8", &utf8_text}};
  for (const Case& c : cases) {
    ::unlink((dir / "OUT.TXT").c_str());
    RunResult r = run({"-B", "1", "-OUT", "OUT.TXT"}, {{"CVX_TEXT", c.value}});
    EXPECT_EQ(r.status, 0) << c.value;
    EXPECT_EQ(read_file(dir / "OUT.TXT"), *c.written) << c.value;
  }
  // Anything else stops the run before a screen, a base or a file is opened.
  for (const char* value : {"latin1", "utf16", "utf 8", "cp850"}) {
    ::unlink((dir / "OUT.TXT").c_str());
    RunResult r = run({"-B", "1", "-OUT", "OUT.TXT"}, {{"CVX_TEXT", value}});
    EXPECT_EQ(r.status, 2) << value;
    EXPECT_EQ(r.err, "cvx: CVX_TEXT must be utf8 or cp437, or be unset\n") << value;
    EXPECT_FALSE(test::file_exists(dir / "OUT.TXT")) << value;
  }
}

}  // namespace
}  // namespace cvx
