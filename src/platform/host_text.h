// Text crossing between the PC side, which speaks code page 437, and the operator's
// side: UTF-8 in arguments, the environment and file names, and the locale's
// character set on standard error.
#pragma once
#include <string>

namespace cvx {

// The code page 437 form of UTF-8 text: 0 when the text is valid UTF-8 and each of
// its characters is ASCII or a glyph of the code page's upper half. Otherwise -1 for
// UTF-8 with a character the code page lacks, -2 for text that is not UTF-8, and
// *cp437 is the text's own bytes.
int cp437_from_utf8(const char* text, std::string* cp437);
// Host text as a box shows it: each character through the code page, "?" for one the
// code page does not have and for each byte that is not UTF-8.
std::string cp437_shown_for(const char* host_text);

// Host text (a path, TERM) as a line for the operator may quote it: control characters
// (C0, DEL, C1) and bytes that are not UTF-8 written as \xNN, a backslash doubled,
// so that nothing from a name or the environment reaches the terminal raw.
std::string visible_host_text(const std::string& host_text);
// A DOS path in UTF-8 the same way, its backslashes kept single: they are its
// separators.
std::string visible_dos_path(const std::string& utf8_path);

// Code page 437 text (an argument as the program took it, a board name) the same way:
// each byte above ASCII as its glyph, control bytes as \xNN.
std::string visible_dos_text(const std::string& cp437);

// The character set of the operator's locale (LC_ALL, LC_CTYPE, LANG) becomes the
// program's, for text on standard error and the terminal.
void take_operator_locale();
// The program's character set is UTF-8, or its locale is C or POSIX, where a terminal
// nearly always speaks UTF-8 today.
bool operator_charset_is_utf8();
// UTF-8 text in the operator's character set, "?" for what it cannot hold.
std::string in_operator_charset(const std::string& utf8);

}  // namespace cvx
