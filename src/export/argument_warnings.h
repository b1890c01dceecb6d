// The warnings an EXPORT command line earns before the export runs: numbers that
// select nothing, or something other than they seem to, options without their value
// or that are none, a selection of no board, bounds that leave nothing. The export
// still runs exactly as its options say.
#pragma once
#include <string>
#include <vector>

#include "export/criteria.h"
#include "export/export_options.h"

namespace cvx {

// The texts, in the order of the arguments they name, then those about the selection
// as a whole. `parsed` and `criteria` are what the parse of the arguments gave; the
// base's board records end at board `last_board_record`; `named` holds the arguments
// that a warning before these has named already, which get no second one.
std::vector<std::string> export_argument_warnings(const std::vector<ParsedArgument>& parsed,
                                                  const ExportCriteria& criteria, int last_board_record,
                                                  const std::vector<const char*>& named = {});

// No message can pass, whatever the base holds: no board is selected, -LAST is below
// every message number, or -FIRST is above -LAST. The warnings say so before the run.
bool criteria_select_nothing(const ExportCriteria& criteria);

}  // namespace cvx
