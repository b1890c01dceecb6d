// The engine adding to an archive: the messages it holds passed over, the others
// appended under the next free suffix of their ID, and Esc, which gives the night's
// additions up; a maildir's night given up, and a killed night's files in tmp.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/export_engine.h"
#include "export/run_settings.h"
#include "export_fixture.h"
#include "platform/headless_host.h"
#include "platform/keyboard.h"
#include "support/screen_probe.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::file_exists;
using test::list_dir;
using test::read_file;
using test::write_file;

// The Message-IDs of a mailbox, in order, without their domain.
std::vector<std::string> ids_in(const std::string& mbox) {
  std::vector<std::string> ids;
  for (std::size_t at = 0; (at = mbox.find("\nMessage-ID: <", at)) != std::string::npos;) {
    at += 14;
    ids.push_back(mbox.substr(at, mbox.find('@', at) - at));
  }
  return ids;
}

class UpdateEngineTest : public test::ExportRunTest {
 protected:
  std::string archive = out_dir / "ALL.MBOX";
  void SetUp() override {
    ExportRunTest::SetUp();
    criteria.output_name = archive;
    criteria.selected_boards[0] = 1;
    run_settings().format = ExportFormat::mbox;
    // Five messages of the same stored fields: one ID stem, the suffixes tell them apart.
    for (int number = 1; number <= 5; ++number) add(number, 1);
  }
  // The archive of the first two, by a full export.
  std::string first_night() {
    criteria.last_number = 2;
    EXPECT_EQ(run(), 0);
    criteria.last_number = 0;
    run_settings().update = true;
    return read_file(archive);
  }
};

TEST_F(UpdateEngineTest, TheMessagesHeldArePassedOverAndTheOthersTakeTheNextSuffixes) {
  std::string first = first_night();
  std::vector<std::string> first_ids = ids_in(first);
  ASSERT_EQ(first_ids.size(), 2u);
  EXPECT_EQ(first_ids[1], first_ids[0] + ".2");

  EXPECT_EQ(run(), 0);
  std::string after = read_file(archive);
  EXPECT_EQ(after.compare(0, first.size(), first), 0);
  const std::string& stem = first_ids[0];
  EXPECT_EQ(ids_in(after), (std::vector<std::string>{stem, stem + ".2", stem + ".3", stem + ".4", stem + ".5"}));
  EXPECT_NE(after.find("Text of 5"), std::string::npos);

  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read_file(archive), after);
}

TEST_F(UpdateEngineTest, EscGivesTheNightsAdditionsUp) {
  std::string first = first_night();
  // The check before board 1 takes "a", those before messages 1 to 3 "b", "c" and "d"
  // (message 3 is appended), the one before message 4 finds Esc.
  push_keys("abcd\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read_file(archive), first);
  EXPECT_FALSE(file_exists(out_dir / ".ALL.MBOX.cvx-update"));
  EXPECT_FALSE(file_exists(archive + ".lock"));
}

class MaildirEngineTest : public test::ExportRunTest {
 protected:
  std::string maildir;
  void SetUp() override {
    ExportRunTest::SetUp();
    for (int number = 1; number <= 4; ++number) add(number, 1, "All", "Pat Sample", std::to_string(number).c_str());
    select("Maildir");
  }
  // Board 1 into the maildir of this name in out_dir.
  void select(const std::string& name) {
    maildir = out_dir / name;
    criteria.output_name = maildir;
    criteria.selected_boards[0] = 1;
    run_settings().format = ExportFormat::maildir;
  }
  // The maildir of the first two: what its new holds.
  std::string first_night() {
    criteria.last_number = 2;
    EXPECT_EQ(run(), 0);
    criteria.last_number = 0;
    std::string fresh = list_dir(maildir + "/new");
    EXPECT_EQ(std::count(fresh.begin(), fresh.end(), ' '), 1) << fresh;
    return fresh;
  }
};

// Esc before the last message, or a text cut short in it: message 3's file, written
// in tmp already, goes with the rest of the night.
TEST_F(MaildirEngineTest, ANightGivenUpLeavesTheMaildirAsItWas) {
  struct Case {
    const char* what;
    const char* keys;
    bool cut_text;
    int status;
  };
  const Case cases[] = {
      {"Esc", "abcd\x1b", false, 0},
      {"a cut text", "", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_fresh();
    select(c.what);
    std::string before = first_night();
    std::string text = base.text_bytes;
    if (c.cut_text) base.text_bytes.resize(base.text_bytes.size() - 1);
    push_keys(c.keys);
    EXPECT_EQ(run(), c.status);
    EXPECT_EQ(list_dir(maildir + "/new"), before);
    EXPECT_EQ(list_dir(maildir + "/tmp"), "");
    EXPECT_EQ(list_dir(maildir + "/cur"), "");
    base.text_bytes = text;
  }
}

// Esc on the night that would have made the maildir: it is not made.
TEST_F(MaildirEngineTest, AFirstNightGivenUpMakesNoMaildir) {
  push_keys("abcd\x1b");
  EXPECT_EQ(run(), 0);
  EXPECT_FALSE(file_exists(maildir));
  EXPECT_EQ(list_dir(out_dir.path), "");
}

// Only a killed run leaves CVX's names in tmp; what another program keeps there stays.
TEST_F(MaildirEngineTest, AKilledNightsFilesInTmpGoWithTheNextRun) {
  first_night();
  write_file(maildir + "/tmp/0123456789abcdef.cvx", "Subject: half\n");
  write_file(maildir + "/tmp/0123456789abcdef.2.cvx", "Subject: half\n");
  write_file(maildir + "/tmp/1700000000.M1P2.host", "Subject: another program's\n");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(list_dir(maildir + "/tmp"), "1700000000.M1P2.host");
  std::string fresh = list_dir(maildir + "/new");
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), ' '), 3) << fresh;
}

}  // namespace
}  // namespace cvx
