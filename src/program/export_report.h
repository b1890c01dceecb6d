// What a finished export says after its run, beside its boxes: with --dry-run each
// file it would write on standard output, with --verbose (or after a full screen in a
// terminal, unless --quiet) one line of what it wrote, and a warning when it wrote no
// message at all; after an error, the files it left.
#pragma once

namespace cvx {

// After an export that went through (or was stopped by Esc), from export_result();
// `per_board` for one file per board. The exit status: exit_ok, or exit_error_shown
// when standard output failed.
int report_export(bool per_board);
// After an export that ended on its error box: what the files it leaves hold, with
// --dry-run each of them (none: nothing said) on standard output, with --verbose (or
// after a full screen, unless --quiet) what was written to them "before the error".
void report_export_before_error(bool per_board);

}  // namespace cvx
