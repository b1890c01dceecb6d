// Whole pieces into a stream: a pipe, a FIFO, a terminal or a socket, whose reader
// cannot be cut back to the last whole piece as a file can. A signal that would end
// the run while a piece goes out waits for the rest of that piece, so that the reader
// gets whole messages; a second signal ends the run at once, and so does one that
// comes while the reader takes nothing (it stopped reading), once it has taken nothing
// for stalled_reader_ms.
#pragma once
#include <cstddef>

namespace cvx {

constexpr int stalled_reader_ms = 1000;

// From now on the signals that end the run are held while write_whole_piece writes to
// fd; one stream at a time. A signal that is ignored (nohup) is left so.
void hold_signals_for_pieces(int fd);
// The stream is closed: the signals go back to what they were.
void end_held_signals(int fd);
// All n bytes to the stream, as the reader takes them: true, or false with errno set
// when a write failed. When a signal came meanwhile, the run ends by it here, after
// the piece, whether it went out or not.
bool write_whole_piece(int fd, const char* bytes, std::size_t n);

}  // namespace cvx
