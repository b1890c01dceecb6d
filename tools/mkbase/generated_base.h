// A large synthetic base, the same for the same seed on every host.
#pragma once

#include <cstdint>

#include "base_files.h"

namespace mkbase {

// What --generate asks for (mkbase's defaults: the format's most messages, about 16 MB of text).
struct Generation {
  long messages = 32767;
  long boards = 200;
  uint64_t seed = 1;
  long text_bytes = 16 * 1000 * 1000;
  bool reach_last_block = false;  // the last message's text ends at the last block any message can reach
};

// Writes the six files of a generated base into the output; `dos_root` as in config_directory.
void write_generated(const Output& out, const char* dos_root, const Generation& asked);

}  // namespace mkbase
