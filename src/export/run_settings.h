// What the long options (--format, --charset, --domain...) asked for: one program-wide
// record that the program layer fills from the command line before the dispatch, and
// that the export and the program read. No DOS option touches it.
#pragma once
#include <optional>
#include <string>

#include "files/out_file.h"

namespace cvx {

// The form of the export's output files.
enum class ExportFormat { text, mbox, jsonl, maildir };

struct RunSettings {
  ExportFormat format = ExportFormat::text;
  // --charset: the text export's charset, over CVX_TEXT; none: CVX_TEXT decides.
  std::optional<OutputText> charset;
  // --domain: the domain of the archives' addresses and message IDs; empty: the
  // constant default_message_domain.
  std::string domain;
  bool no_notices = false;  // the two start-up notices are skipped
  bool quiet = false;       // no warnings
  bool list = false;        // the listing of the base instead of a command
  bool dry_run = false;     // EXPORT reads and counts all it would write, and writes nothing
  bool verbose = false;     // EXPORT says what it wrote
  // The command line held a long option, so EXPORT with no option of its own says
  // what it lacks.
  bool options_given = false;
  // --update: an existing mailbox or JSON Lines file gets only the messages it does
  // not hold, appended; a maildir is always added to this way.
  bool update = false;
};

RunSettings& run_settings();
// As when the program starts: no long option given.
void reset_run_settings();

const char* export_format_name(ExportFormat format);

}  // namespace cvx
