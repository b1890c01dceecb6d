// A maildir's night as the update writes it: the files in tmp, then all of them into
// new at once, or none of them when one cannot go there.
#include "files/maildir_folder.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_files.h"

namespace cvx {
namespace {

using test::list_dir;
using test::read_file;
using test::TempDir;
using test::write_file;

class MaildirFolderTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string maildir = dir / "Maildir";
  MaildirFolder folder;
  void SetUp() override {
    std::string what;
    ASSERT_EQ(maildir_open(maildir, 0, true, &folder, &what), maildir_done) << what;
  }
  void TearDown() override { maildir_close(&folder); }
  void write_night() {
    for (const char* name : {"a.cvx", "b.cvx", "c.cvx"}) {
      std::string text = std::string("Subject: ") + name + "\n\nbody\n";
      ASSERT_EQ(maildir_write(&folder, name, text.data(), text.size()), 0);
    }
  }
};

TEST_F(MaildirFolderTest, TheNightsFilesGoFromTmpIntoNew) {
  write_night();
  EXPECT_EQ(list_dir(maildir + "/tmp"), "a.cvx b.cvx c.cvx");
  ASSERT_EQ(maildir_commit(&folder), 0);
  EXPECT_EQ(list_dir(maildir + "/new"), "a.cvx b.cvx c.cvx");
  EXPECT_EQ(list_dir(maildir + "/tmp"), "");
  EXPECT_EQ(read_file(maildir + "/new/b.cvx"), "Subject: b.cvx\n\nbody\n");
}

// A file another program put in new under one of the night's names stops the
// commit: what was linked before it is taken out of new again, the night's files
// leave tmp with the abandon, and the other program's file stays as it was.
TEST_F(MaildirFolderTest, ALinkThatFailsLeavesNewAsItWas) {
  write_night();
  write_file(maildir + "/new/b.cvx", "not ours\n");
  EXPECT_NE(maildir_commit(&folder), 0);
  EXPECT_TRUE(folder.failed);
  EXPECT_EQ(folder.failed_name, "new/b.cvx");
  EXPECT_EQ(list_dir(maildir + "/new"), "b.cvx");
  EXPECT_EQ(read_file(maildir + "/new/b.cvx"), "not ours\n");
  maildir_abandon(&folder);
  EXPECT_EQ(list_dir(maildir + "/tmp"), "");
  EXPECT_EQ(list_dir(maildir + "/new"), "b.cvx");
}

}  // namespace
}  // namespace cvx
