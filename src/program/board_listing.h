// cvx --list: what the base holds, on standard output, without a screen: a line per
// board with a name or live messages and a total line for a person, or with
// --format=jsonl a JSON object per board for a program.
#pragma once

namespace cvx {

// Opens the configuration and the base as an export does, writes the listing and
// closes them; errors go to standard error as in any run without a terminal. The exit
// status.
int run_board_listing();

}  // namespace cvx
