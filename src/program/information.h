// --help, -h and --version: answered on standard output before anything else, without
// the screen, the notices or the BBS files, as Unix users expect of a tool.
#pragma once

namespace cvx {

// When the command line asks for the usage text (--help or -h first, or anywhere
// after the command word) or the version (--version first), writes it to standard
// output and returns the exit status; -1 when it asks for neither.
int answer_information_request(int argc, const char* const* argv);

}  // namespace cvx
