/*
 * Holds the one settings object and hands it out by reference, so a change made through
 * run_settings() lasts until reset_run_settings() assigns the defaults over it.
 */
#include "export/run_settings.h"

namespace cvx {
namespace {
RunSettings the_settings;
}  // namespace

RunSettings& run_settings() { return the_settings; }

void reset_run_settings() { the_settings = RunSettings{}; }

const char* export_format_name(ExportFormat format) {
  switch (format) {
    case ExportFormat::text:
      return "text";
    case ExportFormat::mbox:
      return "mbox";
    case ExportFormat::jsonl:
      return "jsonl";
    case ExportFormat::maildir:
      return "maildir";
  }
  return "text";
}

}  // namespace cvx
