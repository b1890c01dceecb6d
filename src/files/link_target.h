// Where a name leads once its symbolic links are followed: the file that a write
// through the name reaches, or the name that a write through a dangling link would
// create.
#pragma once
#include <string>

namespace cvx {

// The path itself when it is no link; else the path its links lead to, each relative
// link read from its own directory. -1 with errno ELOOP after too many links, or
// what lstat or readlink said.
int follow_links(const std::string& path, std::string* target);

// The directory a name is made in ("." for a bare name), and the name in it.
std::string directory_of(const std::string& path);
std::string base_name_of(const std::string& path);

}  // namespace cvx
