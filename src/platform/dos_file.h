// Files as the program uses them: BBS files opened for binary reading only
// (in_file.h), and output files created and written in text mode (out_file.h).
#pragma once

#include "platform/in_file.h"
#include "platform/out_file.h"
