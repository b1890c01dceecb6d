// The framed window that shows the export's progress: board, position, output file.
#pragma once
#include <cstdint>

#include "records/records.h"

namespace cvx {

// Opens the window and writes its labels. A call that fails (no memory, a screen
// too small) leaves that piece out; the labels are still written where they fit.
void open_progress_window();
// Undoes what open_progress_window made.
void close_progress_window();

void show_progress_board(int board, const BoardRecord& record);  // rows 11 and 10
// Row 13; drawn once something is about to show the screen (deferred_drawing.h).
void show_progress_position(unsigned position, unsigned count);
// Row 15: the name, one cell per byte; one of more than 79 as "..." and its last 76.
void show_progress_output(const char* dos_name);

}  // namespace cvx
