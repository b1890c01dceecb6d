// The mailbox locks as a caller that appends or renames uses them: taken, refused while
// another holder's dot-lock stands, a stale one taken over, nothing left once given
// back, and a lock that a rename over the name has made stale.
#include "files/mailbox_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "support/temp_files.h"

namespace cvx {
namespace {

using test::file_exists;
using test::list_dir;
using test::read_file;
using test::TempDir;
using test::write_file;

class MailboxLockTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string box = dir / "ALL.MBOX";
  int fd = -1;
  void SetUp() override {
    write_file(box, "From a\n\n");
    fd = ::open(box.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override { ::close(fd); }
};

TEST_F(MailboxLockTest, HeldThenGivenBackWithNothingLeft) {
  MailboxLock lock;
  std::string holder;
  ASSERT_EQ(take_mailbox_lock(box, fd, 0, &lock, &holder), mailbox_locked);
  EXPECT_EQ(read_file(box + ".lock"), std::to_string(::getpid()) + "\n");
  EXPECT_FALSE(mailbox_lock_stale(box, lock));
  // A second holder, as another program would be, finds the dot-lock standing.
  MailboxLock second;
  EXPECT_EQ(take_mailbox_lock(box, fd, 0, &second, &holder), mailbox_lock_held);
  EXPECT_EQ(holder, box + ".lock");
  EXPECT_EQ(probe_mailbox_lock(box, 0, &holder), mailbox_lock_held);
  release_mailbox_lock(&lock);
  EXPECT_EQ(list_dir(dir.path), "ALL.MBOX");
  EXPECT_EQ(probe_mailbox_lock(box, 0, &holder), mailbox_locked);
}

TEST_F(MailboxLockTest, AStaleDotLockIsTakenOverAndAFreshOneIsNot) {
  struct Case {
    int age_seconds;
    int expected;
  } cases[] = {{stale_dot_lock_seconds + 60, mailbox_locked}, {stale_dot_lock_seconds - 60, mailbox_lock_held}};
  for (const Case& c : cases) {
    write_file(box + ".lock", "4242\n");
    timespec times[2] = {{std::time(nullptr) - c.age_seconds, 0}, {std::time(nullptr) - c.age_seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (box + ".lock").c_str(), times, 0), 0);
    MailboxLock lock;
    std::string holder;
    EXPECT_EQ(take_mailbox_lock(box, fd, 0, &lock, &holder), c.expected) << c.age_seconds;
    if (c.expected == mailbox_locked) {
      EXPECT_EQ(read_file(box + ".lock"), std::to_string(::getpid()) + "\n");
      release_mailbox_lock(&lock);
      EXPECT_FALSE(file_exists(box + ".lock"));
    } else {
      EXPECT_EQ(read_file(box + ".lock"), "4242\n");
    }
  }
}

// A full export renames its new file over a locked name: the locks are on a file
// that no longer has it, and the holder can tell.
TEST_F(MailboxLockTest, ARenameOverTheNameMakesTheLockStale) {
  MailboxLock lock;
  std::string holder;
  ASSERT_EQ(take_mailbox_lock(box, fd, 0, &lock, &holder), mailbox_locked);
  write_file(dir / "NEW", "From b\n\n");
  ASSERT_EQ(::rename((dir / "NEW").c_str(), box.c_str()), 0);
  EXPECT_TRUE(mailbox_lock_stale(box, lock));
  release_mailbox_lock(&lock);
}

}  // namespace
}  // namespace cvx
