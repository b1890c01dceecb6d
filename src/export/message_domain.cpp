/*
 * Builds a domain for a message base from a hash of the directory its text file lies in, resolved
 * to a real path where that works and taken as it stands otherwise.
 */
#include "export/message_domain.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace cvx {
namespace {

// The directory part of a host path ("." for none).
std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For a file right under the root the cut would leave an empty text, so the root itself is
  // given.
  return slash == 0 ? "/" : path.substr(0, slash);
}

uint64_t fnv1a(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace

std::string message_base_domain(const MessageBaseFiles& files) {
  std::string directory = files.text_file ? directory_of(files.text_file->where.host_path) : ".";
  char resolved[PATH_MAX];
  if (::realpath(directory.c_str(), resolved)) directory = resolved;
  char domain[40];
  // Forty bits of the hash fill exactly ten hex digits, so the domain has 22 characters.
  std::snprintf(domain, sizeof domain, "cvx-%010llx.invalid",
                static_cast<unsigned long long>(fnv1a(directory) & 0xffffffffffu));
  return domain;
}

}  // namespace cvx
