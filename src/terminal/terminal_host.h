// The terminal host: the PC model shown and driven in a real Unix terminal through
// curses. Its screen is the terminal's alternate screen, its keyboard the terminal's
// input, its tick count the host's time since local midnight.
#pragma once
#include <string>

namespace cvx {

// Sets the model's geometry from the terminal (at least 80 x 20, at most 132 x 60;
// always the colour adapter, shown without colour under NO_COLOR or on a terminal
// without colours) and installs the host. 0, or -1 with a one-line reason when the
// terminal cannot be driven; nothing has changed then.
int terminal_host_start(std::string* reason);
// Shows what is still pending, puts the terminal back as it was, writes the reports
// of what failed to standard error and goes back to the headless host. Also gives
// the terminal back from a start that never finished.
void terminal_host_stop();

}  // namespace cvx
