// The BBS installation: "CONFIG.CV" found through the environment variable CV, and
// the five files the export reads, opened for reading only and kept open for the run.
#pragma once

#include "files/in_file.h"

namespace cvx {

struct MessageBaseFiles {
  InFile* board_file = nullptr;   // MESSAGES.CV, in the system directory
  InFile* info_file = nullptr;    // MSGINFO.BBS, in the message-base directory
  InFile* index_file = nullptr;   // MSGIDX.BBS
  InFile* header_file = nullptr;  // MSGHDR.BBS
  InFile* text_file = nullptr;    // MSGTXT.BBS
};

// The program-wide set of open files.
MessageBaseFiles& message_base();

// Reads the configuration and opens the five files; 0, or -1 after its error box.
int load_configuration();
// Closes whichever files are open; safe after any outcome, and twice.
void close_message_base();

}  // namespace cvx
