// Numbers in decimal as printf's %d writes them, formatted by hand for the texts
// written for every message.
#pragma once

namespace cvx {

// Writes the digits (and a minus sign) at `at`, which has room for 20 characters;
// returns the end. No terminator is written.
char* put_decimal(char* at, long value);

}  // namespace cvx
