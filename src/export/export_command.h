// The EXPORT command: its options into the export criteria, then the export inside
// the progress window and the success box.
#pragma once

namespace cvx {

// The arguments after the command word. Everything it has to say goes in a box.
void run_export_command(int argc, const char* const* argv);

}  // namespace cvx
