// A replacement through the module's interface, as the export and --update use it.
#include "files/archive_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_files.h"

namespace cvx {
namespace {

using test::list_dir;
using test::read_file;
using test::TempDir;
using test::write_file;

class ArchiveFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string box = dir / "ALL.MBOX";
  void SetUp() override {
    write_file(box, "From a\n\n");
    ASSERT_EQ(::chmod(box.c_str(), 0604), 0);
  }
};

// The replacement from its start to its end: nothing at the name changes until the
// commit, a give-up leaves the old file and no hidden name.
TEST_F(ArchiveFileTest, AReplacementChangesTheNameOnlyWhenCommitted) {
  for (bool commit : {false, true}) {
    ArchiveReplacement r;
    std::string reason;
    ASSERT_EQ(archive_begin(box, true, "ALL.MBOX", &r, &reason), archive_done) << reason;
    // The old file's mode, from the start.
    struct stat st;
    ASSERT_EQ(::fstat(r.fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_TRUE(r.existed);
    ASSERT_EQ(::write(r.fd, "From new\n\n", 10), 10);
    EXPECT_EQ(read_file(box), "From a\n\n");
    if (!commit) {
      archive_abandon(&r);
      EXPECT_EQ(read_file(box), "From a\n\n");
    } else {
      bool renamed = false;
      ASSERT_EQ(archive_commit(&r, &reason, &renamed), archive_done) << reason;
      EXPECT_EQ(read_file(box), "From new\n\n");
    }
    EXPECT_EQ(list_dir(dir.path), "ALL.MBOX") << commit;
  }
}

// A name where nothing stands is made only by the commit; one in a directory that
// is not there is refused naming it.
TEST_F(ArchiveFileTest, ANewNameIsMadeOnlyByTheCommit) {
  ArchiveReplacement r;
  std::string reason;
  ASSERT_EQ(archive_begin(dir / "NEW.MBOX", false, "NEW.MBOX", &r, &reason), archive_done) << reason;
  EXPECT_FALSE(r.existed);
  EXPECT_FALSE(test::file_exists(dir / "NEW.MBOX"));
  bool renamed = false;
  ASSERT_EQ(archive_commit(&r, &reason, &renamed), archive_done) << reason;
  EXPECT_EQ(read_file(dir / "NEW.MBOX"), "");
  EXPECT_EQ(archive_begin(dir / "missing/NEW.MBOX", false, "NEW.MBOX", &r, &reason), archive_failed);
  EXPECT_EQ(reason, "cannot make a new file in its directory " + dir / "missing" + ": No such file or directory");
  EXPECT_EQ(archive_check(dir / "missing/NEW.MBOX", &reason), archive_failed);
}

}  // namespace
}  // namespace cvx
