// Every way out of a run puts the terminal back: the handlers here write the bytes
// that leave the program's screen and set the terminal's saved modes, with
// async-signal-safe calls only, before the signal takes its usual course.
#pragma once
#include <signal.h>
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

// Output to the terminal is sent whole: a stop or an ending signal waits until it has
// gone, so that no half of it is sent after the handler left the screen, or from
// the background after a stop.
void hold_terminal_signals(sigset_t* previous);
void release_terminal_signals(const sigset_t& previous);
// Outside the terminal's foreground process group the program touches neither its
// modes nor its screen (another job may own it by then). False there; true in the
// foreground, where after a stop (or a time in the background) the program's modes
// and screen are put back first and a redraw requested. Called with the signals
// held, from before it to the end of what is then sent: a stop between the look at
// the foreground and the change of the modes would have the change made from the
// background once continued there.
bool terminal_is_ours();
// Whether input typed at the terminal is for this process (no change to anything).
bool terminal_in_foreground();
// Whether the terminal holds the program's modes and screen and the program is in the
// foreground, so that its end has them to give back (true before arming, when nothing
// is known yet).
bool terminal_holds_the_program();

}  // namespace cvx
