// DOS paths on the host. Both "\" and "/" separate components; a leading drive "X:"
// stands for the host directory named by the environment variable CVX_DRIVE_X, and
// a drive that is not mapped cannot be opened.
//
// Each component names the directory entry chosen by one rule (choose_spelling): the
// spelling as given when it exists, else its upper-case spelling, else the one entry
// that is the same without regard to case. So a BBS copied from DOS with upper-case
// names and one unpacked on Unix with lower-case names both work, and a name that
// exists nowhere keeps the spelling it was given (a new file is created with it).
// Where several entries are the same without regard to case and neither of the first
// two exists, reading takes the first in byte order; writing guesses nothing.
//
// A DOS name's bytes from 0x80 up are code page 437 characters: the host name is
// their UTF-8 form. A component that exists in neither form of that name is looked
// up in the DOS bytes as they stand, for a base copied from DOS byte for byte.
#pragma once
#include <string>
#include <unordered_set>
#include <vector>

namespace cvx {

// What a path is resolved for: reading (the configuration and the BBS files, and the
// directories on their way) or writing (the output file and the directories on its way).
enum class PathUse { read, write };

enum PathResult {
  path_resolved = 0,
  path_drive_not_mapped = -1,
  path_ambiguous = -2,  // writing only: several spellings, none of them chosen
};

// The host path for a DOS path; path_resolved, or why there is none.
int resolve_dos_path(const char* dos_path, PathUse use, std::string* host_path);

// The rule for one component, from the entries of its directory that are the same as
// the name without regard to case (in any order; the exact spelling and the upper-case
// one among them when they exist). Returns path_resolved with the entry to use (the
// name itself when there is none), or path_ambiguous when writing meets several and
// neither of the first two. For callers that list a directory once for many names.
int choose_spelling(const std::string& name, const std::vector<std::string>& case_matches, PathUse use,
                    std::string* chosen);

// The entries of one directory that may be the names a run is about to create there
// (a file per board), listed once rather than once for each name. Only the entries
// whose upper-case spelling is one of the wanted names are kept.
struct NameListing {
  std::unordered_set<std::string> wanted;  // upper-case host names
  bool listed = false;
  std::string directory;             // the host directory listed
  std::vector<std::string> entries;  // those of its entries that are wanted, any case
};
// The last name of this DOS path is to be resolved through the listing.
void want_name(NameListing* listing, const char* dos_path);
// resolve_dos_path for writing, the last name chosen by the same rule from the entries
// of the listing, which is made when first needed for the directory the rest of the
// path resolves to. A last name that is not wanted, or holds bytes from 0x80 up, is
// resolved the ordinary way.
int resolve_dos_path_listed(const char* dos_path, NameListing* listing, std::string* host_path);
// This run has made the file at host_path; a listing of its directory counts it.
void note_created(NameListing* listing, const std::string& host_path);

// A host directory named by an environment variable (CV), as the program sees it:
// its UTF-8 text in code page 437. Text the code page cannot hold shows "?" for each
// character it lacks, and a DOS path that begins with that form resolves onto the
// host text itself. False when the variable is not set.
bool dos_directory_from_environment(const char* variable, std::string* dos_path);

}  // namespace cvx
