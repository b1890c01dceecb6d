// The export's tests: a TestBase exported through the engine, and one message handed
// to the text writer as the export hands it.
#pragma once
#include <string>
#include <vector>

#include "export/criteria.h"
#include "files/out_file.h"
#include "records/records.h"
#include "support/crlf.h"
#include "support/test_base.h"

namespace cvx::test {

// The separators of an exported header block, as written (before CR LF).
inline const std::string double_line = std::string(79, '\xCD') + "\n";
inline const std::string single_line = std::string(79, '\xC4') + "\n";

// A message in the text form, handed to the text writer as the export hands it: 0, or
// -1 when a text block could not be read whole.
int write_text_message(OutFile* out, const MsgHeader& header, const BoardRecord& board, unsigned position,
                       unsigned count, bool include_kludges = false);
// What the text writer makes of a message with these text blocks, from its body on
// (the closing empty line included), with CR LF as written: the message is the only
// one of a base opened afresh in the directory, which stays open.
std::string text_body_of(const TempDir& dir, const std::vector<std::string>& blocks, bool include_kludges);

// The fixture of the export's tests: a fresh PC with no base left open after each
// test (FreshBaseTest), and the export criteria back to their defaults.
class FreshExportTest : public FreshBaseTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The same fresh start within a test, for a table of cases (the base stays open).
  static void start_fresh();
};

// The fixture of the tests that export a TestBase: its directory, one for the output
// files, and the criteria to fill.
class ExportRunTest : public FreshExportTest {
 protected:
  TempDir dir;
  TempDir out_dir;
  TestBase base;
  ExportCriteria& criteria = export_criteria();

  // A message whose text is "Text of NUMBER".
  void add(int number, int board, const char* to = "All", const char* from = "Pat Sample",
           const char* subject = "Hello");
  // Writes and opens the base (closing the one a run before left open) and exports it:
  // export_messages()'s result.
  int run();
};

}  // namespace cvx::test
