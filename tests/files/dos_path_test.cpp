#include "files/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/dos_names.h"
#include "platform/headless_host.h"
#include "support/fresh_pc.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::make_dir;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// Runs each case inside a scratch tree: BBS/MSGIDX.BBS (upper case, as copied from DOS),
// unix/lower/msgtxt.bbs (lower case, as unpacked on Unix) and Mixed.Txt.
class DosPathTest : public test::FreshPcTest {
 protected:
  TempDir dir;
  char old_cwd[PATH_MAX] = {};

  void SetUp() override {
    FreshPcTest::SetUp();
    ASSERT_FALSE(dir.path.empty());
    make_dir(dir / "BBS");
    write_file(dir / "BBS/MSGIDX.BBS", "x");
    make_dir(dir / "unix");
    make_dir(dir / "unix/lower");
    write_file(dir / "unix/lower/msgtxt.bbs", "x");
    write_file(dir / "Mixed.Txt", "x");
    ASSERT_NE(::getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(::chdir(dir.path.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(old_cwd), 0);
    FreshPcTest::TearDown();
  }

  std::string resolved(const char* dos_path, PathUse use = PathUse::read) {
    std::string host_path;
    int result = resolve_dos_path(dos_path, use, &host_path);
    if (result == path_drive_not_mapped) return "<unmapped>";
    if (result == path_ambiguous) return "<ambiguous>";
    return host_path;
  }
};

TEST_F(DosPathTest, RelativePathsAndSeparators) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"BBS\\MSGIDX.BBS", "BBS/MSGIDX.BBS"},
      {"BBS/MSGIDX.BBS", "BBS/MSGIDX.BBS"},
      {"BBS\\\\MSGIDX.BBS", "BBS/MSGIDX.BBS"},  // a doubled separator is one
      {"unix\\lower/msgtxt.bbs", "unix/lower/msgtxt.bbs"},
      {".\\BBS\\..\\Mixed.Txt", "./BBS/../Mixed.Txt"},
      {"NEW.TXT", "NEW.TXT"},  // a file yet to be made keeps its name
      {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, ComponentsMatchWithoutRegardToCaseWhenTheExactNameIsMissing) {
  struct Case {
    const char* dos;
    const char* host;
  } cases[] = {
      {"UNIX\\LOWER\\MSGTXT.BBS", "unix/lower/msgtxt.bbs"},
      {"bbs\\msgidx.bbs", "BBS/MSGIDX.BBS"},
      {"Bbs\\MsgIdx.Bbs", "BBS/MSGIDX.BBS"},
      {"MIXED.TXT", "Mixed.Txt"},
      {"mixed.txt", "Mixed.Txt"},
      {"UNIX\\NEW.TXT", "unix/NEW.TXT"},  // the directory is found, the new name kept
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, OfSeveralSpellingsReadingTakesTheFirstInByteOrderAndWritingNone) {
  make_dir(dir / "dup");
  for (const char* name : {"Out.txt", "oUT.txt"}) write_file(dir / ("dup/" + std::string(name)), "x");
  EXPECT_EQ(resolved("DUP\\OUT.TXT"), "dup/Out.txt");
  EXPECT_EQ(resolved("dup\\out.txt", PathUse::write), "<ambiguous>");
  EXPECT_EQ(resolved("dup\\oUT.txt", PathUse::write), "dup/oUT.txt") << "one of them named exactly";
  EXPECT_EQ(resolved("dup\\new.txt", PathUse::write), "dup/new.txt");
  make_dir(dir / "Twice");
  make_dir(dir / "twicE");
  EXPECT_EQ(resolved("twice\\NEW.TXT", PathUse::write), "<ambiguous>") << "a directory on the way";
  EXPECT_EQ(resolved("twice\\NEW.TXT"), "Twice/NEW.TXT");
}

// A listing made once for many names gives what the lookup of each one gives.
TEST_F(DosPathTest, AListedDirectoryResolvesNamesAsTheirOwnLookupDoes) {
  make_dir(dir / "out");
  for (const char* name :
       {"ALL001.TXT", "all002.txt", "All003.txt", "aLL003.txt", "all004.txt", "ALL004.TXT", "other.txt"}) {
    write_file(dir / ("out/" + std::string(name)), "x");
  }
  const char* names[] = {"OUT\\ALL001.TXT", "out\\all002.txt", "out\\ALL003.TXT",
                         "out\\all004.txt", "OUT\\ALL005.TXT", "out\\all001.txt"};
  NameListing listing;
  for (const char* name : names) want_name(&listing, name);
  for (const char* name : names) {
    std::string listed, looked_up;
    int by_listing = resolve_dos_path_listed(name, &listing, &listed);
    int by_lookup = resolve_dos_path(name, PathUse::write, &looked_up);
    EXPECT_EQ(by_listing, by_lookup) << name;
    if (by_lookup == path_resolved) {
      EXPECT_EQ(listed, looked_up) << name;
    }
  }
  EXPECT_TRUE(listing.listed);
  EXPECT_EQ(listing.directory, "out");
  EXPECT_EQ(listing.entries.size(), 6u) << "the entries of no wanted name are not kept";

  // A name made after the listing, by someone else, is not seen: the name is new to
  // the listing and the file is created exclusively (dos_file.cpp), never over that one.
  write_file(dir / "out/all005.txt", "x");
  std::string host_path;
  ASSERT_EQ(resolve_dos_path_listed("OUT\\ALL005.TXT", &listing, &host_path), path_resolved);
  EXPECT_EQ(host_path, "out/ALL005.TXT");
  note_created(&listing, "out/ALL005.TXT");
  write_file(dir / "out/ALL005.TXT", "x");
  EXPECT_EQ(resolve_dos_path_listed("out\\all005.txt", &listing, &host_path), path_resolved);
  EXPECT_EQ(host_path, "out/ALL005.TXT") << "the upper-case spelling this run made";

  // A wanted name in another directory has that one listed.
  want_name(&listing, "mixed.txt");
  EXPECT_EQ(resolve_dos_path_listed("out\\..\\mixed.txt", &listing, &host_path), path_resolved);
  EXPECT_EQ(host_path, "out/../Mixed.Txt");
  EXPECT_EQ(listing.directory, "out/..");
}

// The rule on its own, as a caller that lists a directory once uses it.
TEST(ChooseSpelling, GivenThenUpperCaseThenTheOnlyMatch) {
  struct Case {
    const char* name;
    std::vector<std::string> matches;
    PathUse use;
    const char* chosen;  // nullptr: ambiguous
  } cases[] = {
      {"report.txt", {}, PathUse::write, "report.txt"},
      {"report.txt", {"Report.txt", "report.txt"}, PathUse::write, "report.txt"},
      {"report.txt", {"Report.txt", "REPORT.TXT", "rePort.txt"}, PathUse::write, "REPORT.TXT"},
      {"report.txt", {"Report.txt"}, PathUse::write, "Report.txt"},
      {"report.txt", {"rePort.txt", "Report.txt"}, PathUse::write, nullptr},
      {"report.txt", {"rePort.txt", "Report.txt"}, PathUse::read, "Report.txt"},
      {"R\x82.TXT", {"r\x82.txt"}, PathUse::read, "r\x82.txt"},
  };
  for (const Case& c : cases) {
    std::string chosen;
    int result = choose_spelling(c.name, c.matches, c.use, &chosen);
    if (!c.chosen) {
      EXPECT_EQ(result, path_ambiguous) << c.name;
      continue;
    }
    EXPECT_EQ(result, path_resolved) << c.name;
    EXPECT_EQ(chosen, c.chosen) << c.name;
  }
  EXPECT_TRUE(same_without_case("Mixed.Txt", "mIXED.tXT"));
  EXPECT_FALSE(same_without_case("\x82", "\x90")) << "only a to z are folded";
  EXPECT_FALSE(same_without_case("a.txt", "a.txt2"));
  EXPECT_EQ(upper_ascii("c:\\Caf\x82.txt"), "C:\\CAF\x82.TXT");
}

// Each name of a path by its own character set, there and back: a value typed in
// UTF-8, its DOS form, the host names that form resolves to, the screen's form.
TEST(DosNames, EachNameOfAPathIsCodePage437WhereTheCodePageHoldsIt) {
  struct Case {
    const char* typed;
    const char* dos;
    const char* shown;  // on the screen, one cell per character
  } cases[] = {
      {"été\\x.txt", "\x82t\x82\\x.txt", "\x82t\x82\\x.txt"},
      {"€/été.txt", "€/\x82t\x82.txt", "?/\x82t\x82.txt"},
      {"C:\\été\\€uro-é", "C:\\\x82t\x82\\€uro-é", "C:\\\x82t\x82\\?uro-\x82"},
      {"café €", "café €", "caf\x82 ?"},              // one name: a pattern, say, keeps its bytes
      {"M\x81ller/€", "M\x81ller/€", "M\x81ller/?"},  // not UTF-8: the bytes as given
  };
  for (const Case& c : cases) {
    std::string dos = dos_form_of_value(c.typed);
    EXPECT_EQ(dos, c.dos) << c.typed;
    EXPECT_EQ(dos_path_shown(dos), c.shown) << c.typed;
    if (std::string(c.typed).find('\x81') == std::string::npos) {
      EXPECT_EQ(dos_path_in_utf8(dos), c.typed) << "each name given back as typed";
    }
  }
}

TEST_F(DosPathTest, DrivesMapToTheirVariableAndUnmappedDrivesCannotBeUsed) {
  ScopedEnv c("CVX_DRIVE_C", dir.path.c_str());
  std::string with_slash = dir.path + "/";
  ScopedEnv d("CVX_DRIVE_D", with_slash.c_str());
  ScopedEnv e("CVX_DRIVE_E", nullptr);
  ScopedEnv f("CVX_DRIVE_F", "");
  EXPECT_EQ(resolved("C:\\BBS\\MSGIDX.BBS"), dir.path + "/BBS/MSGIDX.BBS");
  EXPECT_EQ(resolved("c:/unix/Lower/MSGTXT.BBS"), dir.path + "/unix/lower/msgtxt.bbs");  // letter in either case
  EXPECT_EQ(resolved("D:\\MIXED.TXT"), dir.path + "/Mixed.Txt");
  EXPECT_EQ(resolved("C:MIXED.TXT"), dir.path + "/Mixed.Txt");
  EXPECT_EQ(resolved("C:\\"), dir.path);
  EXPECT_EQ(resolved("E:\\MIXED.TXT"), "<unmapped>");
  EXPECT_EQ(resolved("F:\\MIXED.TXT"), "<unmapped>");
}

TEST_F(DosPathTest, RootedPathsStartAtTheHostRoot) {
  std::string dos = dir.path + "/UNIX\\LOWER\\MSGTXT.BBS";
  for (char& ch : dos) {
    if (ch == '/') ch = '\\';
  }
  EXPECT_EQ(resolved(dos.c_str()), dir.path + "/unix/lower/msgtxt.bbs");
}

}  // namespace
}  // namespace cvx
