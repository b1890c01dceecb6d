/*
 * Defines the third-line texts that the board summaries pass to show_read_error, one per base
 * file.
 */
#include "records/read_error_texts.h"

namespace cvx {

const char msginfo_read_text[] = "Unable to read MSGINFO file";
const char msgidx_end_text[] = "Unexpected End Of MSGIDX File";
const char msghdr_end_text[] = "Unexpected End Of MSGHDR File";
const char msgtxt_end_text[] = "Unexpected End Of MSGTXT File";

}  // namespace cvx
