// A described base written as its description says, faults and all.
#pragma once

#include "base_files.h"
#include "description.h"

namespace mkbase {

// Writes the six files of `base` into the output; with `dos_root` (or nullptr) as in
// config_directory.
void write_described(const Description& base, const Output& out, const char* dos_root);

}  // namespace mkbase
