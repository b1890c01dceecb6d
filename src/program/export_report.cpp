#include "program/export_report.h"

#include <string>

#include "export/argument_warnings.h"
#include "export/criteria.h"
#include "export/export_result.h"
#include "export/run_settings.h"
#include "export/warnings.h"
#include "platform/host.h"
#include "platform/host_text.h"
#include "platform/operator_text.h"
#include "program/program.h"
#include "program/standard_output.h"

namespace cvx {
namespace {

// 1204 as "1,204".
std::string grouped(uint64_t n) {
  std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1204 that is before the 2.
    // The test of i keeps 204 from becoming ",204".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string counted(uint64_t n, const char* one, const char* many) { return grouped(n) + " " + (n == 1 ? one : many); }

// "board 5", "boards 1 and 3", "boards 1, 2 and 5", "boards 1 to 200": a run of
// three boards or more from its first to its last.
std::string board_names(const std::vector<int>& boards) {
  // Runs are found only in ascending numbers: 1, 2, 3, 5 gives the pieces "1 to 3" and "5", joined
  // as "boards 1 to 3 and 5".
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < boards.size();) {
    std::size_t last = i;
    while (last + 1 < boards.size() && boards[last + 1] == boards[last] + 1) ++last;
    if (last - i >= 2) {
      pieces.push_back(std::to_string(boards[i]) + " to " + std::to_string(boards[last]));
    } else {
      for (std::size_t j = i; j <= last; ++j) pieces.push_back(std::to_string(boards[j]));
    }
    i = last + 1;
  }
  // Chosen by boards, not pieces: "1 to 200" is one piece but still plural.
  std::string text = boards.size() == 1 ? "board " : "boards ";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) text += i + 1 == pieces.size() ? " and " : ", ";
    text += pieces[i];
  }
  return text;
}

// Without a host path the DOS name stands in, and each kind of name needs its own conversion.
std::string file_shown(const ExportedFile& file) {
  return file.host_path.empty() ? visible_dos_text(file.name) : visible_host_text(file.host_path);
}

// Each file as the run would have written it: where, how many messages, which boards.
std::string dry_run_lines(const ExportResult& result) {
  std::string text;
  for (const ExportedFile& file : result.files) {
    text += file_shown(file) + ": " + counted(file.messages, "message", "messages");
    if (file.added_to) text += " to add";
    if (!file.boards.empty()) text += " from " + board_names(file.boards);
    text += " (" + counted(file.bytes, "byte", "bytes") + ")";
    if (file.added_to) text += ", " + grouped(file.held) + " there already";
    text += "\n";
  }
  return text;
}

// "wrote 1,204 messages from 5 boards to /srv/export/ALL.TXT (812,345 bytes)"; a
// run of one file per board names the number of files, unless it wrote only one.
// An update says "added" and how many of the selection its files held already.
std::string verbose_line(const ExportResult& result, bool per_board) {
  std::string where = (!per_board || result.files.size() == 1) && !result.files.empty()
                          ? file_shown(result.files.front())
                          : counted(result.files.size(), "file", "files");
  bool added_to = false;
  uint64_t held = 0;
  for (const ExportedFile& file : result.files) {
    added_to = added_to || file.added_to;
    held += file.held;
  }
  std::string line = std::string(added_to ? "added " : "wrote ") + counted(result.messages, "message", "messages") +
                     " from " + counted(result.boards.size(), "board", "boards") + " to " + where + " (" +
                     counted(result.bytes, "byte", "bytes") + ")";
  if (added_to) line += "; " + grouped(held) + (held == 1 ? " was" : " were") + " there already";
  return line;
}

// Whether the selection had any message: an update that finds nothing new is fine.
bool selected_any(const ExportResult& result) {
  if (result.messages != 0) return true;
  for (const ExportedFile& file : result.files) {
    if (file.held != 0) return true;
  }
  return false;
}

// --verbose asks for the line; after a run on the full screen it comes unasked (but
// for --quiet), since the screen and its boxes go with the run.
bool says_what_was_written(const RunSettings& settings) {
  return settings.verbose || (host().screen_is_watched() && !settings.quiet);
}

}  // namespace

int report_export(bool per_board) {
  const ExportResult& result = export_result();
  const RunSettings& settings = run_settings();
  int status = exit_ok;
  if (settings.dry_run) {
    status = write_standard_output(in_operator_charset(dry_run_lines(result)));
  } else if (says_what_was_written(settings)) {
    std::string line = verbose_line(result, per_board);
    tell_operator({OperatorTextKind::report, 0, nullptr, line.c_str()});
  }
  // Where the criteria could let nothing through, a warning before the run said so.
  if (!selected_any(result) && !criteria_select_nothing(export_criteria())) {
    warn(settings.dry_run ? "the export would write no message" : "the export wrote no message");
  }
  return status;
}

void report_export_before_error(bool per_board) {
  const ExportResult& result = export_result();
  const RunSettings& settings = run_settings();
  if (result.files.empty()) return;
  if (settings.dry_run) {
    write_standard_output(in_operator_charset(dry_run_lines(result)));
  } else if (says_what_was_written(settings)) {
    std::string line = verbose_line(result, per_board) + " before the error";
    tell_operator({OperatorTextKind::report, 0, nullptr, line.c_str()});
  }
}

}  // namespace cvx
