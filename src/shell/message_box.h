// The program's face: the title screen behind everything, and the timed message
// box, the one way the program talks to the operator.
#pragma once

namespace cvx {

constexpr int box_frame_attr = 1;
constexpr int box_text_attr = 15;

void draw_title_screen(int backdrop_attr, int line_attr, int bar_attr, const char* left_text,
                       const char* right_text);
// Shows the lines centred in a framed, shadowed box. wait > 0: that many seconds
// whatever is typed, then until a key; wait <= 0: up to -wait seconds, a key ends it.
// Keys still waiting when it closes are discarded. The host gets the lines too.
void show_message_box(int frame_attr, int text_attr, int count, const char* const* lines, int wait);
// Mode 0 clear, 1 left, 2 right, 3 centre; -1 for any other mode.
int align_field(char* field, int width, const char* text, int mode);

}  // namespace cvx
