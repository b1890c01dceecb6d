// The warnings an EXPORT command line earns before the export runs: numbers that
// select nothing, or something other than they seem to, a selection of no board,
// bounds that leave nothing. The export still runs exactly as its options say.
#pragma once
#include <string>
#include <vector>

#include "export/criteria.h"

namespace cvx {

// The texts, in the order of the arguments, then those about the selection as a
// whole. `criteria` is what the arguments were parsed into; the base's board records
// end at board `last_board_record`.
std::vector<std::string> export_argument_warnings(int argc, const char* const* argv, const ExportCriteria& criteria,
                                                  int last_board_record);

}  // namespace cvx
