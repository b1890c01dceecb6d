#include "export/export_command.h"

#include "export/criteria.h"
#include "export/export_engine.h"
#include "export/export_options.h"
#include "export/export_texts.h"
#include "export/progress_window.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

void show_export_help() { show_message_box(box_frame_attr, box_text_attr, export_help_count, export_help_lines, -60); }

}  // namespace

int run_export_command(int argc, const char* const* argv) {
  if (argc <= 0) {
    show_export_help();
    return exit_usage;
  }
  ExportCriteria& criteria = export_criteria();
  if (parse_export_arguments(argc, argv, &criteria) != 0) {
    show_export_help();
    return exit_usage;
  }
  if (criteria.output_name.empty()) {
    show_export_error(no_output_name_text);
    return exit_usage;
  }
  open_progress_window();
  int result = export_messages();
  close_progress_window();
  if (result != 0) return exit_error_shown;
  show_message_box(box_frame_attr, box_text_attr, export_success_count, export_success_lines, -2);
  return exit_ok;
}

}  // namespace cvx
