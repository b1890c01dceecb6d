// Drawing put off until the screen is looked at. A value that changes with every
// message (the export's position) is drawn only when a host is about to show video
// memory, a window is about to save or put back what lies beneath it, or the export
// ends: whatever shows the screen shows the latest value, and no cell is written for
// positions nobody could see.
#pragma once

namespace cvx {

// The one drawing pending from now on (nullptr: none); it is done once, then cleared.
void defer_drawing(void (*draw)());
// Does the pending drawing, if any.
void draw_deferred();

}  // namespace cvx
