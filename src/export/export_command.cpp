/*
 * Carries one EXPORT command from its arguments to the closing message. Parsing fills the
 * program-wide criteria record, which the export engine then reads for itself, so nothing is
 * passed to it here. A command that cannot be parsed, or that names no output file, ends in a box
 * before the progress window opens.
 */
#include "export/export_command.h"

#include <vector>

#include "export/argument_warnings.h"
#include "export/criteria.h"
#include "export/export_engine.h"
#include "export/export_options.h"
#include "export/export_texts.h"
#include "export/progress_window.h"
#include "export/run_settings.h"
#include "export/warnings.h"
#include "platform/host_text.h"
#include "records/records.h"
#include "shell/message_box.h"

namespace cvx {
namespace {

constexpr int success_wait = -2;

}  // namespace

ExportOutcome run_export_command(int argc, const char* const* argv, const std::vector<const char*>& named) {
  if (argc <= 0) {
    // Long options alone were given, so the help says what the command lacks.
    if (run_settings().options_given) {
      show_help_box(export_help_count, export_help_lines, operator_usage_lines("EXPORT needs -OUT"));
    } else {
      show_help_box(export_help_count, export_help_lines);
    }
    return ExportOutcome::unusable_command;
  }
  ExportCriteria& criteria = export_criteria();
  int unclaimed = 0;
  std::vector<ParsedArgument> parsed;
  // On failure `unclaimed` is the index in argv of the word the help box quotes.
  if (parse_export_arguments(argc, argv, &criteria, &unclaimed, &parsed) != 0) {
    std::string word = visible_dos_text(argv[unclaimed]);
    show_help_box(export_help_count, export_help_lines,
                  operator_usage_lines("'" + word + "' is not the value of any option"));
    return ExportOutcome::unusable_command;
  }
  if (criteria.output_name.empty()) {
    show_error_box(no_output_name_text, "no output file given: name it with -OUT");
    return ExportOutcome::unusable_command;
  }
  int last_board_record = board_record_count();
  // With a negative count the limit becomes the highest board number, so even -B 200 draws no
  // warning about a lacking record.
  if (last_board_record < 0) last_board_record = board_count;
  // Warnings never stop the run; they are given before the progress window opens.
  for (const std::string& warning : export_argument_warnings(parsed, criteria, last_board_record, named)) {
    warn(warning);
  }
  open_progress_window();
  int result = export_messages();
  // Closed before the result is looked at, so a failed export does not leave the window open.
  close_progress_window();
  if (result != 0) return ExportOutcome::error_shown;
  show_message_box(box_frame_attr, box_text_attr, export_success_count, export_success_lines, success_wait,
                   OperatorTextKind::notice);
  return ExportOutcome::exported;
}

}  // namespace cvx
