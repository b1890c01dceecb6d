// The warnings an EXPORT command line earns before the export runs: numbers that
// select nothing, or something other than they seem to, a selection of no board,
// bounds that leave nothing. The export still runs exactly as its options say.
#pragma once
#include <string>
#include <vector>

#include "export/criteria.h"
#include "export/export_options.h"

namespace cvx {

// The texts, in the order of the values, then those about the selection as a whole.
// `values` and `criteria` are what the parse of the arguments gave; the base's board
// records end at board `last_board_record`.
std::vector<std::string> export_argument_warnings(const std::vector<OptionValue>& values,
                                                  const ExportCriteria& criteria, int last_board_record);

}  // namespace cvx
