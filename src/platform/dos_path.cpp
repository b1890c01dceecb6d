#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace cvx {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool same_without_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

// The entry of the directory that is this name without regard to case, or the name
// itself when there is none. Of several spellings (none exact) the first in byte order
// is taken, so that the choice does not hang on the order the directory lists them.
std::string match_component(const std::string& directory, const std::string& name) {
  std::string joined = directory.empty() ? name : directory + "/" + name;
  if (name == "." || name == ".." || exists(joined)) return name;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return name;
  std::string found;
  while (struct dirent* entry = ::readdir(dir)) {
    if (same_without_case(entry->d_name, name.c_str()) && (found.empty() || found > entry->d_name)) {
      found = entry->d_name;
    }
  }
  if (found.empty()) found = name;
  ::closedir(dir);
  return found;
}

}  // namespace

bool resolve_dos_path(const char* dos_path, std::string* host_path) {
  std::string path = dos_path ? dos_path : "";
  std::string result;
  std::size_t at = 0;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    std::string variable = "CVX_DRIVE_";
    variable += static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    const char* mapped = std::getenv(variable.c_str());
    if (!mapped || !*mapped) return false;
    result = mapped;
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    at = 2;
  } else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
    result = "/";
  }
  // An empty directory means the current one; components then stay relative.
  while (at < path.size()) {
    std::size_t end = path.find_first_of("\\/", at);
    if (end == std::string::npos) end = path.size();
    std::string name = path.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    std::string matched = match_component(result, name);
    if (result.empty()) result = matched;
    else if (result.back() == '/') result += matched;
    else result.append("/").append(matched);
  }
  if (result.empty()) result.push_back('.');
  *host_path = result;
  return true;
}

}  // namespace cvx
