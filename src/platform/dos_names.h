// The forms of a DOS name, and of each name of a DOS path: as the host names it, as the
// screen shows it, in UTF-8 for standard error, and as a typed value becomes one. A DOS
// name's bytes from 0x80 up are code page 437 characters; a name that already is UTF-8
// text outside code page 437 came from the operator as it is.
#pragma once
#include <string>

namespace cvx {

// The host form of one DOS name: each byte from 0x80 up as its character in UTF-8. A
// name that already is UTF-8 text outside code page 437 came from the operator as it
// is ("€.txt", which no argument conversion could turn into code page 437) and names
// its host file by those bytes.
std::string host_name(const std::string& dos_name);
// Whether host_name takes a DOS name's bytes as they are: UTF-8 text with a character
// code page 437 lacks. Its characters are then UTF-8 sequences; in any other name each
// byte is one character.
bool is_host_text_name(const std::string& dos_name);
// A DOS path as the screen shows it, one cell per character: each name of host text
// through code page 437 ("?" for a character it lacks), every other name as its bytes.
std::string dos_path_shown(const std::string& dos_path);
// A DOS path in UTF-8 for a line on standard error: each name as host_name makes it.
std::string dos_path_in_utf8(const std::string& dos_path);
// The DOS form of a value typed in UTF-8 (an argument): its code page 437 bytes when
// the code page holds every character of it. Otherwise, taken as a path, each name
// that the code page holds becomes its bytes and every other name stays the UTF-8 it
// is, so that host_name gives each name back as typed (`-OUT €/été.txt` writes
// été.txt in the directory €). Text that is not UTF-8 stays its bytes.
std::string dos_form_of_value(const char* utf8_text);
// The upper case of a name, letters a to z only, as DOS spells it.
std::string upper_ascii(const std::string& name);
// Whether two names are the same when the letters a to z and A to Z are not told apart.
bool same_without_case(const char* a, const char* b);

}  // namespace cvx
