// The order in which close_message_base closes the files, seen by standing in for the
// C library's close() in this test program: it notes each descriptor while asked to,
// and always closes it for real.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/headless_host.h"
#include "shell/message_base.h"
#include "support/fresh_pc.h"
#include "support/run_binary.h"
#include "support/temp_files.h"

namespace {
bool noting = false;
std::vector<int> closed;
}  // namespace

extern "C" int close(int fd) {
  if (noting) closed.push_back(fd);
  return static_cast<int>(::syscall(SYS_close, fd));
}

namespace cvx {
namespace {

class CloseOrderTest : public test::FreshPcTest {};

TEST_F(CloseOrderTest, InfoIndexHeaderTextThenTheBoardFile) {
  test::TempDir dir;
  ASSERT_EQ(test::make_base(dir.path, "message 1 1\nend\n"), 0);
  test::ScopedEnv cv("CV", (dir / "bbs").c_str());
  ASSERT_EQ(load_configuration(), 0);
  const MessageBaseFiles& f = message_base();
  std::vector<int> expected = {f.info_file->fd, f.index_file->fd, f.header_file->fd, f.text_file->fd, f.board_file->fd};
  closed.clear();
  noting = true;
  close_message_base();
  noting = false;
  EXPECT_EQ(closed, expected);
}

}  // namespace
}  // namespace cvx
