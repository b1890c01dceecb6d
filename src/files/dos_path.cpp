#include "files/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/host_text.h"
#include "platform/out_of_memory.h"

namespace cvx {
namespace {

// The DOS form of a host directory that code page 437 could not hold, and that
// directory.
struct HostDirectory {
  std::string dos_form;
  std::string host_path;
};
HostDirectory shown_directory;

// Whether a DOS path begins with shown_directory's DOS form, followed by a separator
// or nothing; *at gets where the rest begins.
bool begins_with_shown_directory(const std::string& path, std::size_t* at) {
  const std::string& prefix = shown_directory.dos_form;
  if (prefix.empty() || path.compare(0, prefix.size(), prefix) != 0) return false;
  if (path.size() > prefix.size() && path[prefix.size()] != '\\' && path[prefix.size()] != '/') return false;
  *at = prefix.size();
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entries of a directory that are the name without regard to case. A directory
// that cannot be listed (no read permission) has none that can be seen.
std::vector<std::string> case_matches_in(const std::string& directory, const std::string& name) {
  std::vector<std::string> matches;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) {
    if (errno == ENOMEM) out_of_memory();
    return matches;
  }
  while (struct dirent* entry = ::readdir(dir)) {
    if (same_without_case(entry->d_name, name.c_str())) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  return matches;
}

// One host name within the directory resolved so far. The first two spellings are
// looked up directly; only when neither exists is the directory listed.
int match_spelling(const std::string& prefix, const std::string& name, PathUse use, std::string* matched) {
  if (exists(prefix + name)) {
    *matched = name;
    return path_resolved;
  }
  std::string upper = upper_ascii(name);
  if (upper != name && exists(prefix + upper)) {
    *matched = upper;
    return path_resolved;
  }
  return choose_spelling(name, case_matches_in(prefix, name), use, matched);
}

bool is_ascii(const std::string& name) {
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string last_name(const std::string& path) {
  std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string directory_of(const std::string& host_path) {
  std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// The listing's entries for the directory (listed now when it holds another one),
// then the rule over those the same as the name without regard to case.
int match_listed(const std::string& directory, const std::string& name, NameListing* listing, std::string* matched) {
  if (!listing->listed || listing->directory != directory) {
    listing->entries.clear();
    listing->directory = directory;
    listing->listed = true;
    if (DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str())) {
      while (struct dirent* entry = ::readdir(dir)) {
        if (listing->wanted.count(upper_ascii(entry->d_name)) != 0) listing->entries.emplace_back(entry->d_name);
      }
      ::closedir(dir);
    } else if (errno == ENOMEM) {
      out_of_memory();
    }
  }
  std::vector<std::string> matches;
  for (const std::string& entry : listing->entries) {
    if (same_without_case(entry.c_str(), name.c_str())) matches.push_back(entry);
  }
  return choose_spelling(name, matches, PathUse::write, matched);
}

// One component: by the rule in its host name, or, when no entry has that name, in
// the DOS bytes themselves (a base copied from DOS byte for byte). The last one of an
// output path may come from a listing instead.
int match_component(const std::string& directory, const std::string& dos_name, PathUse use, NameListing* listing,
                    std::string* matched) {
  if (dos_name == "." || dos_name == "..") {
    *matched = dos_name;
    return path_resolved;
  }
  if (listing && is_ascii(dos_name) && listing->wanted.count(upper_ascii(dos_name)) != 0) {
    return match_listed(directory, dos_name, listing, matched);
  }
  std::string prefix = directory.empty() ? "" : directory.back() == '/' ? directory : directory + "/";
  std::string name = host_name(dos_name);
  int found = match_spelling(prefix, name, use, matched);
  if (found != path_resolved || name == dos_name || exists(prefix + *matched)) return found;
  std::string raw;
  if (match_spelling(prefix, dos_name, use, &raw) == path_resolved && exists(prefix + raw)) *matched = raw;
  return path_resolved;
}

}  // namespace

int choose_spelling(const std::string& name, const std::vector<std::string>& case_matches, PathUse use,
                    std::string* chosen) {
  auto has = [&](const std::string& spelling) {
    return std::find(case_matches.begin(), case_matches.end(), spelling) != case_matches.end();
  };
  std::string upper = upper_ascii(name);
  if (case_matches.empty() || has(name)) {
    *chosen = name;
  } else if (has(upper)) {
    *chosen = upper;
  } else if (case_matches.size() == 1) {
    *chosen = case_matches.front();
  } else if (use == PathUse::write) {
    // Any choice could replace a file nobody named.
    return path_ambiguous;
  } else {
    // The first in byte order, so that the choice does not hang on the order the
    // directory lists its entries.
    *chosen = *std::min_element(case_matches.begin(), case_matches.end());
  }
  return path_resolved;
}

namespace {

// The walk of resolve_dos_path; the last component through the listing when given.
int resolve_components(const char* dos_path, PathUse use, NameListing* listing, std::string* host_path) {
  std::string path = dos_path ? dos_path : "";
  std::string result;
  std::size_t at = 0;
  if (begins_with_shown_directory(path, &at)) {
    result = shown_directory.host_path;
  } else if (path.size() >= 2 && path[1] == ':' && is_ascii_letter(path[0])) {
    std::string variable = "CVX_DRIVE_";
    variable += ascii_upper(path[0]);
    const char* mapped = std::getenv(variable.c_str());
    if (!mapped || !*mapped) return path_drive_not_mapped;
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
    std::string matched;
    int found = match_component(result, name, use, at >= path.size() ? listing : nullptr, &matched);
    if (found != path_resolved) return found;
    if (result.empty()) result = matched;
    else if (result.back() == '/') result += matched;
    else result.append("/").append(matched);
  }
  if (result.empty()) result.push_back('.');
  *host_path = result;
  return path_resolved;
}

}  // namespace

int resolve_dos_path(const char* dos_path, PathUse use, std::string* host_path) {
  return resolve_components(dos_path, use, nullptr, host_path);
}

void want_name(NameListing* listing, const char* dos_path) { listing->wanted.insert(upper_ascii(last_name(dos_path))); }

int resolve_dos_path_listed(const char* dos_path, NameListing* listing, std::string* host_path) {
  return resolve_components(dos_path, PathUse::write, listing, host_path);
}

void note_created(NameListing* listing, const std::string& host_path) {
  if (!listing->listed || directory_of(host_path) != listing->directory) return;
  std::string name = last_name(host_path);
  auto& entries = listing->entries;
  if (std::find(entries.begin(), entries.end(), name) == entries.end()) entries.push_back(name);
}

bool dos_directory_from_environment(const char* variable, std::string* dos_path) {
  shown_directory = {};
  const char* value = std::getenv(variable);
  if (!value) return false;
  if (cp437_from_utf8(value, dos_path) == 0) return true;
  *dos_path = cp437_shown_for(value);
  shown_directory = {*dos_path, value};
  return true;
}

}  // namespace cvx
