#include "shell/failure_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace cvx {
namespace {

// The lines standard error gets for each kind of failure a file can have.
TEST(FailureReportTest, EachFailureNamesItsPathsAndItsReason) {
  struct Case {
    FileFailure failure;
    const char* action;  // nullptr: a short or unreadable file of the base
    std::string line;
  } cases[] = {
      {{"C:\\BBS\\MSGTXT.BBS", "/srv/bbs/MSGTXT.BBS", ENOENT, nullptr},
       "cannot open",
       "cannot open C:\\BBS\\MSGTXT.BBS (/srv/bbs/MSGTXT.BBS): No such file or directory"},
      // The host path only where it says more than the DOS path.
      {{"out/all.txt", "out/all.txt", EACCES, nullptr},
       "cannot create the output file",
       "cannot create the output file out/all.txt: Permission denied"},
      {{"c:\\BBS\\CONFIG.CV", "", 0, nullptr},
       "cannot open",
       "cannot open c:\\BBS\\CONFIG.CV: drive C: is not mapped (set CVX_DRIVE_C to its directory)"},
      {{"report.txt", "", 0, "several names differ from it only in case"},
       "cannot create the output file",
       "cannot create the output file report.txt: several names differ from it only in case"},
      {{"MSGHDR.BBS", "/srv/bbs/msghdr.bbs", 0, "it is a file of the message base"},
       "cannot create the output file",
       "cannot create the output file MSGHDR.BBS (/srv/bbs/msghdr.bbs): it is a file of the message base"},
      // Code page 437 in the DOS path reaches standard error as its characters.
      {{"caf\x82.txt", "caf\xC3\xA9.txt", ENOSPC, nullptr},
       "cannot write the output file",
       "cannot write the output file caf\xC3\xA9.txt: No space left on device"},
      // Control bytes of a path (CONFIG.CV's, or typed) never reach the terminal raw:
      // \xNN in the DOS path as in the host path, the DOS path's backslashes kept.
      {{"C:\\\x1b]0;x\x07\\MSGINFO.BBS", "/srv/\x1b]0;x\x07/MSGINFO.BBS", ENOENT, nullptr},
       "cannot open",
       "cannot open C:\\\\x1b]0;x\\x07\\MSGINFO.BBS (/srv/\\x1b]0;x\\x07/MSGINFO.BBS): No such file or directory"},
      {{"out\x02/\x01x.txt", "out\x02/\x01x.txt", ENOENT, nullptr},
       "cannot create the output file",
       "cannot create the output file out\\x02/\\x01x.txt: No such file or directory"},
      // A file of the base: a read that failed is one, else the file ends early.
      {{"C:\\BBS\\MSGIDX.BBS", "/srv/bbs/MSGIDX.BBS", EIO, nullptr},
       nullptr,
       "cannot read C:\\BBS\\MSGIDX.BBS (/srv/bbs/MSGIDX.BBS): Input/output error"},
      {{"C:\\BBS\\MSGIDX.BBS", "/srv/bbs/MSGIDX.BBS", 0, nullptr},
       nullptr,
       "C:\\BBS\\MSGIDX.BBS (/srv/bbs/MSGIDX.BBS) ends before the records it should hold: the message base is damaged"},
  };
  for (const Case& c : cases) {
    std::string line = c.action ? file_failure_line(c.action, c.failure) : short_file_line(c.failure);
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
}  // namespace cvx
