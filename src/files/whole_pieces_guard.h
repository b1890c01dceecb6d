// While a file kept to whole pieces is written (out_file.h), a signal that ends the
// run first cuts the file back to the end of its last whole piece, then takes its
// course as before (the handler that was there, or the default). A write that such a
// signal would stop part-way therefore never leaves half a piece behind.
#pragma once
#include <cstdint>

namespace cvx {

// The file and the count of its bytes that reached it whole; one file at a time.
void guard_whole_pieces(int fd, const uint64_t* written);
// The file is closed: the signals go back to what they were.
void end_whole_pieces_guard(int fd);

}  // namespace cvx
