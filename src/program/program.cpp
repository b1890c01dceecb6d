#include "program/program.h"

#include "export/criteria.h"
#include "export/export_command.h"
#include "export/run_settings.h"
#include "export/warnings.h"
#include "platform/ascii.h"
#include "platform/host_text.h"
#include "platform/operator_text.h"
#include "program/board_listing.h"
#include "program/export_report.h"
#include "program/long_options.h"
#include "screen/cells.h"
#include "screen/window.h"
#include "shell/message_base.h"
#include "shell/message_box.h"
#include "shell/texts.h"

namespace cvx {
namespace {

constexpr int notice1_wait = -5;
constexpr int notice2_wait = -10;
// The title screen's colours: the backdrop, its two double lines, the two bars.
constexpr int title_backdrop_attr = 7;
constexpr int title_line_attr = 1;
constexpr int title_bar_attr = 15;

int export_status(ExportOutcome outcome) {
  switch (outcome) {
    case ExportOutcome::exported:
      return exit_ok;
    case ExportOutcome::error_shown:
      return exit_error_shown;
    case ExportOutcome::unusable_command:
      break;
  }
  return exit_usage;
}

// Everything between opening and closing the full-screen window; the exit status.
int dispatch(int argc, const char* const* argv) {
  if (argc <= 1) {
    show_help_box(general_help_count, general_help_lines);
    return exit_ok;
  }
  std::vector<const char*> named;
  for (const std::string& warning : one_dash_warnings(argc, argv, &named)) warn(warning);
  if (load_configuration() != 0) return exit_error_shown;
  if (is_export_word(argv[1])) {
    ExportOutcome outcome = run_export_command(argc - 2, argv + 2, named);
    int status = export_status(outcome);
    if (status == exit_ok) return report_export(export_criteria().multiple_files);
    // What a run that failed part-way leaves is told as well.
    if (outcome == ExportOutcome::error_shown) report_export_before_error(export_criteria().multiple_files);
    return status;
  }
  show_help_box(general_help_count, general_help_lines,
                std::string("'").append(visible_dos_text(argv[1])).append("' is not a command; the command is EXPORT"));
  return exit_usage;
}

}  // namespace

// Reads no further than the string's end: an empty word fails on its first character, and for "E"
// the second is the closing zero.
bool is_export_word(const char* word) { return ascii_upper(word[0]) == 'E' && ascii_upper(word[1]) == 'X'; }

int run_program(int argc, const char* const* argv) {
  if (run_settings().list) return run_board_listing();
  Window* screen = nullptr;
  int opened = open_window(&screen, 1, 1, screen_columns(), screen_rows(), nullptr);
  // As on DOS, the window layer's result is the status, in 8 bits: no memory gives
  // exit_no_screen; a screen of no cells (no window fits) gives 254.
  if (opened != 0) {
    tell_operator_error_line("cannot save the screen: out of memory");
    // -1 & 0xFF is 255, -2 & 0xFF is 254.
    return opened & 0xFF;
  }

  draw_title_screen(title_backdrop_attr, title_line_attr, title_bar_attr, product_line, maker_notice);
  if (!run_settings().no_notices) {
    show_message_box(box_frame_attr, box_text_attr, notice1_count, notice1_lines, notice1_wait,
                     OperatorTextKind::notice);
    show_message_box(box_frame_attr, box_text_attr, notice2_count, notice2_lines, notice2_wait,
                     OperatorTextKind::notice);
  }
  int status = dispatch(argc, argv);

  // Reached after the general help too, which returns before load_configuration is called.
  close_message_base();
  close_window(&screen);
  return status;
}

}  // namespace cvx
