/*
 * Holds the one criteria record; a reset overwrites it in place, so references stay valid.
 */
#include "export/criteria.h"

namespace cvx {
namespace {
ExportCriteria the_criteria{};
}  // namespace

ExportCriteria& export_criteria() { return the_criteria; }

void reset_export_criteria() { the_criteria = ExportCriteria{}; }

}  // namespace cvx
