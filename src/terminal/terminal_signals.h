// Every way out of a run puts the terminal back: the handlers here write the bytes
// that leave the program's screen and set the terminal's saved modes, with
// async-signal-safe calls only, before the signal takes its usual course.
#pragma once
#include <termios.h>

namespace cvx {

// Installed before curses starts, so that curses keeps out of these signals: every
// signal whose default action ends the process (it then ends the process by that
// signal), the crash signals (they go on to whoever handled them before), SIGTSTP
// and SIGCONT. A signal that is ignored, or already has a handler, is left alone.
void install_terminal_signals(int tty_fd);
// Once the terminal is set up: the modes and bytes to leave it with (and to come
// back with after a stop). Until this is called the handlers restore nothing.
void arm_terminal_signals(const termios& shell_modes, const termios& program_modes, const char* leave_bytes,
                          const char* enter_bytes);
// The run ends normally from here on: each handler still installed goes back to what
// was there before; one that another handler has replaced meanwhile is left alone.
void remove_terminal_signals();

// True once after the program came back from a stop (the screen must be drawn again).
bool terminal_redraw_requested();

}  // namespace cvx
