// A one-line question in a small double-framed box that waits for one of a set of keys.
#pragma once
#include <cstdint>

#include "screen/cells.h"
#include "screen/window.h"

namespace cvx {

// Opens a double-framed, shadowed box three rows high and width columns wide in the
// attribute, at (column, row), either 0 meaning centred (the height only serves the
// centring). The window keeps its style in its style field. 0, or -1 when the style or
// the window could not be made (nothing then stays open or allocated).
int open_prompt_window(Window** window, int column, int row, int width, int height, Attribute attr);
// Releases the box's style and closes it, putting the screen and cursor back; an
// empty reference is left alone. The reference is left empty.
void close_prompt_window(Window** window);
// Shows the text in a box (two blank columns either side, cut at the screen's width)
// and waits until a key whose code occurs in accepted_keys is typed; other keys are
// read and dropped. Case matters; an extended key is written as scan code | 0x80.
// Returns the accepted key code, or 0 without reading a key when the box did not open
// or accepted_keys is missing or empty.
uint8_t prompt_box(int column, int row, Attribute attr, const char* text, const char* accepted_keys);

}  // namespace cvx
