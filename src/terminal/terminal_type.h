// Whether the terminal library finds a terminal type's description, asked in the way
// that never ends the process. A file of its own: the library's terminfo header
// defines names (columns, lines) that the screen's code uses.
#pragma once

namespace cvx {

// 1 found, 0 not known here, -1 not found for lack of memory.
int terminal_type_found(const char* term);

}  // namespace cvx
