// An output file that is a file the run has read is refused before anything is
// emptied, whatever name leads to it.
#include "platform/files_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "files/in_file.h"
#include "files/out_file.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "support/fresh_pc.h"
#include "support/temp_files.h"

namespace cvx {
namespace {

using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

class FilesReadTest : public test::FreshPcTest {
 protected:
  TempDir dir;
  void SetUp() override {
    FreshPcTest::SetUp();
    ASSERT_FALSE(dir.path.empty());
    write_file(dir / "MSGHDR.BBS", "header bytes");
    write_file(dir / "OTHER.TXT", "other bytes");
  }
};

TEST_F(FilesReadTest, EveryNameOfAFileBeingReadIsRefusedAndLeftWhole) {
  ASSERT_EQ(::symlink("MSGHDR.BBS", (dir / "LINK.TXT").c_str()), 0);
  ASSERT_EQ(::link((dir / "MSGHDR.BBS").c_str(), (dir / "HARD.TXT").c_str()), 0);
  test::make_dir(dir / "SUB");
  ScopedEnv drive("CVX_DRIVE_M", dir.path.c_str());
  InFile* header = in_open((dir / "MSGHDR.BBS").c_str());
  ASSERT_NE(header, nullptr);

  const std::string names[] = {
      dir / "MSGHDR.BBS", dir / "msghdr.bbs", dir / "SUB/../MSGHDR.BBS", dir.path + "\\.\\MSGHDR.BBS",
      "M:\\MSGHDR.BBS",   dir / "LINK.TXT",   dir / "HARD.TXT",
  };
  for (const std::string& name : names) {
    EXPECT_EQ(out_create(name.c_str()), nullptr) << name;
    EXPECT_EQ(read_file(dir / "MSGHDR.BBS"), "header bytes") << name;
  }
  in_close(header);

  // Closed is not forgotten: the configuration is read and closed before the export.
  EXPECT_EQ(out_create((dir / "MSGHDR.BBS").c_str()), nullptr);
  EXPECT_EQ(read_file(dir / "MSGHDR.BBS"), "header bytes");
}

TEST_F(FilesReadTest, OtherFilesAreStillEmptiedAndANewRunForgets) {
  InFile* header = in_open((dir / "MSGHDR.BBS").c_str());
  ASSERT_NE(header, nullptr);
  OutFile* other = out_create((dir / "OTHER.TXT").c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(out_close(other), 0);
  EXPECT_EQ(read_file(dir / "OTHER.TXT"), "");
  in_close(header);

  // The PC switched on again is still the same run: the protection stays.
  pc_reset();
  EXPECT_EQ(out_create((dir / "MSGHDR.BBS").c_str()), nullptr);
  EXPECT_EQ(read_file(dir / "MSGHDR.BBS"), "header bytes");

  headless_reset();
  OutFile* again = out_create((dir / "MSGHDR.BBS").c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(out_close(again), 0);
  EXPECT_EQ(read_file(dir / "MSGHDR.BBS"), "");
}

}  // namespace
}  // namespace cvx
