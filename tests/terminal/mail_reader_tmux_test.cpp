// A mailbox that cvx wrote, opened by a mail reader (neomutt) in tmux with its
// messages sorted by thread: each reply is drawn under the message it answers, also
// when the run's selection left that message's own parent out.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/temp_files.h"
#include "tmux_session.h"

namespace cvx {
namespace {

using test::screen_row;
using test::tmux_wait_for;

const char threaded_base[] = R"(
board 1 "General Chat"
board 2 "Other Board"

message 1 1
  from "Pat Sample"
  to "All"
  subject "Modem question"
  date "03-14-94"
  time "09:00"
  next 3
  line "Which modem?"
end

message 2 1
  from "Lee Placeholder"
  to "All"
  subject "Unrelated"
  date "03-14-94"
  time "10:00"
  line "Something else."
end

message 3 1
  from "Robin Placeholder"
  to "Pat Sample"
  subject "Re: Modem question"
  date "03-15-94"
  time "11:00"
  prev 1
  next 4
  line "A 14400 one."
end

message 4 2
  from "Pat Sample"
  to "Robin Placeholder"
  subject "Thanks"
  date "03-16-94"
  time "12:00"
  prev 3
  line "Thanks!"
end

message 5 1
  from "Chris Tester"
  to "Pat Sample"
  subject "Also"
  date "03-17-94"
  time "13:00"
  prev 4
  line "Me too."
end
)";

TEST(MailReaderInTmux, AReplyIsDrawnUnderItsParentWhenSortedByThread) {
  test::TempDir dir;
  ASSERT_EQ(test::make_base(dir.path, threaded_base), 0);
  std::string cv = dir / "bbs";
  auto r = test::run_binary(test::cvx_binary, {"EXPORT", "-B", "1", "-OUT", "T.MBOX", "--format=mbox"},
                            {{"CV", cv.c_str()}}, dir.path);
  ASSERT_EQ(r.status, 0) << r.err;

  // No configuration of the operator's: its own home, no mail folders of its own.
  std::string script = "cd '" + dir.path + "'\nHOME='" + dir.path +
                       "' LANG=C.UTF-8 exec neomutt -n -R -F /dev/null -e 'set folder=. spoolfile=./T.MBOX "
                       "sort=threads mbox_type=mbox' -f ./T.MBOX\n";
  test::TmuxSession session;
  ASSERT_TRUE(test::tmux_start(&session, dir.path, script, 100, 20));
  std::string screen;
  bool shown = tmux_wait_for(session, "Msgs:4", &screen);
  test::tmux_stop(&session);
  ASSERT_TRUE(shown) << "neomutt did not show the mailbox (is it installed?)\n" << screen;

  // Row 1 is neomutt's help line; then the index, thread by thread.
  EXPECT_NE(screen_row(screen, 2).find("Modem question"), std::string::npos) << screen;
  EXPECT_NE(screen_row(screen, 3).find("Robin Placehold"), std::string::npos) << screen;  // as wide as its column
  EXPECT_NE(screen_row(screen, 3).find("\u2514\u2500>"), std::string::npos) << screen;    // └─>
  // Message 4 sits on board 2 and was not exported: message 5 still hangs under
  // message 3's thread through its references.
  EXPECT_NE(screen_row(screen, 4).find("Chris Tester"), std::string::npos) << screen;
  EXPECT_NE(screen_row(screen, 4).find("  \u2514\u2500>Also"), std::string::npos) << "not under message 3\n" << screen;
  EXPECT_NE(screen_row(screen, 5).find("Unrelated"), std::string::npos) << screen;
}

}  // namespace
}  // namespace cvx
