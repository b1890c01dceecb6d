// The smallest terminal that gets the full screen holds every box of the program and
// the progress window whole, each with its shadow: checked on the headless PC in that
// text mode with the program's own texts, and one row less loses the tallest shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "export/export_texts.h"
#include "export/progress_window.h"
#include "platform/headless_host.h"
#include "platform/pc.h"
#include "records/read_error_texts.h"
#include "screen/cells.h"
#include "shell/message_box.h"
#include "shell/texts.h"
#include "support/fresh_pc.h"
#include "terminal/terminal_screen.h"

namespace cvx {
namespace {

// A box looks at the keyboard for the last time just before it closes: the screen
// then, with the box on it.
struct WatchingHost : HeadlessHost {
  void keyboard_service() override {
    HeadlessHost::keyboard_service();
    const uint8_t* cells = video_memory();
    last_seen.assign(cells, cells + screen_columns() * screen_rows() * 2);
  }
  std::string last_seen;
};

struct Box {
  const char* name;
  std::vector<const char*> lines;
};

std::vector<Box> program_boxes() {
  auto all = [](const char* const* lines, int count) { return std::vector<const char*>(lines, lines + count); };
  std::vector<Box> boxes = {
      {"notice 1", all(notice1_lines, notice1_count)},
      {"notice 2", all(notice2_lines, notice2_count)},
      {"general help", all(general_help_lines, general_help_count)},
      {"EXPORT help", all(export_help_lines, export_help_count)},
      {"success", all(export_success_lines, export_success_count)},
  };
  for (const char* text : {no_output_name_text, msginfo_read_text, create_output_text, msgidx_end_text, msghdr_end_text,
                           msgtxt_end_text, write_output_text}) {
    boxes.push_back({text, {"ERROR", "", text}});
  }
  boxes.push_back({"file error", {"FILE ERROR", "", "Unable To Open File", "C:\\BBS\\MSGBASE\\MSGHDR.BBS"}});
  return boxes;
}

// Cells in the shadow's colour: nothing else on these screens has it.
int shadow_cells(const std::string& screen) {
  int n = 0;
  for (std::size_t i = 1; i < screen.size(); i += 2) n += screen[i] == 8;
  return n;
}

class FullScreenSizeTest : public test::FreshPcTest {
 protected:
  void SetUp() override {
    FreshPcTest::SetUp();
    set_host(&watcher);
  }
  // The program's backdrop on a text mode of this size, as at the start of a run.
  void start_screen(int columns, int rows) {
    headless_reset();
    pc_set_text_mode(static_cast<uint16_t>(columns), static_cast<uint16_t>(rows));
    draw_title_screen(7, 1, 15, product_line, maker_notice);
  }
  WatchingHost watcher;
};

TEST_F(FullScreenSizeTest, EveryBoxAndTheProgressWindowFitWithTheirShadows) {
  for (const Box& box : program_boxes()) {
    SCOPED_TRACE(box.name);
    start_screen(full_screen_columns, full_screen_rows);
    watcher.last_seen.clear();
    show_message_box(box_frame_attr, box_text_attr, static_cast<int>(box.lines.size()), box.lines.data(), 0,
                     OperatorTextKind::notice);
    int longest = 0;
    for (const char* line : box.lines) longest = std::max(longest, static_cast<int>(std::strlen(line)));
    int width = longest + 4, height = static_cast<int>(box.lines.size()) + 2;
    // Two columns beside the box and a row below it, less the two cells they share.
    EXPECT_EQ(shadow_cells(watcher.last_seen), 2 * height + width - 2) << width << " x " << height;
  }
  start_screen(full_screen_columns, full_screen_rows);
  open_progress_window();
  const uint8_t* cells = video_memory();
  std::string screen(cells, cells + full_screen_columns * full_screen_rows * 2);
  EXPECT_EQ(shadow_cells(screen), 2 * 10 + 70 - 2);
  close_progress_window();
}

// One row less and the general help, the tallest box, has no room for its shadow.
TEST_F(FullScreenSizeTest, OneRowLessLeavesTheTallestBoxWithoutItsShadow) {
  start_screen(full_screen_columns, full_screen_rows - 1);
  show_message_box(box_frame_attr, box_text_attr, general_help_count, general_help_lines, 0, OperatorTextKind::help);
  EXPECT_EQ(shadow_cells(watcher.last_seen), 0);
}

}  // namespace
}  // namespace cvx
