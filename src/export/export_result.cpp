/*
 * Keeps the one result record; a reset assigns over it, so references stay valid.
 */
#include "export/export_result.h"

namespace cvx {
namespace {
ExportResult the_result;
}  // namespace

ExportResult& export_result() { return the_result; }

void reset_export_result() { the_result = ExportResult{}; }

}  // namespace cvx
