// The program's face: the title screen behind everything, and the timed message
// box, the one way the program talks to the operator.
#pragma once
#include <string>

#include "platform/operator_text.h"

namespace cvx {

constexpr int box_frame_attr = 1;
constexpr int box_text_attr = 15;
// Waits of the program's own boxes (see show_message_box).
constexpr int help_wait = -60;
constexpr int error_wait = -5;

void draw_title_screen(int backdrop_attr, int line_attr, int bar_attr, const char* left_text, const char* right_text);
// Shows the lines centred in a framed, shadowed box. wait > 0: that many seconds
// whatever is typed, then until a key; wait <= 0: up to -wait seconds, a key ends it.
// Keys still waiting when it closes are discarded. The lines go to the operator text
// service too, as the given kind.
void show_message_box(int frame_attr, int text_attr, int count, const char* const* lines, int wait,
                      OperatorTextKind kind);
// A help box: up to a minute, a key ends it.
void show_help_box(int count, const char* const* lines);
// The same for a command line that cannot be used, with the lines for standard error
// that say what in it was wrong (operator_usage_lines).
void show_help_box(int count, const char* const* lines, const std::string& usage_lines);
// "ERROR", an empty line and the text, for at most five seconds, with the error's
// line for standard error: what failed, in Unix form (shell/failure_report.h).
void show_error_box(const char* text, const std::string& error_line);
// "FILE ERROR", "Unable To Open File" and the path as the program formed it (DOS
// form), for at most five seconds, with its line for standard error.
void show_file_error_box(const std::string& path, const std::string& error_line);
// Mode 0 clear, 1 left, 2 right, 3 centre; -1 for any other mode.
int align_field(char* field, int width, const char* text, int mode);

}  // namespace cvx
