// The third lines of the error boxes of a record that could not be read whole, after
// "ERROR" and an empty line.
#pragma once

namespace cvx {

extern const char msginfo_read_text[];
extern const char msgidx_end_text[];
extern const char msghdr_end_text[];
extern const char msgtxt_end_text[];

}  // namespace cvx
