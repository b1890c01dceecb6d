#include <cstdio>
#include <cstring>

#include "export/export_engine.h"
#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"
#include "platform/host_text.h"

namespace cvx {
namespace {

// Characters, not bytes: a name given in UTF-8 is never cut inside one.
constexpr std::size_t base_kept = 6;
constexpr std::size_t extension_limit = 4;  // the dot included

// The bytes of the first `characters` characters of text (all of it when it has
// fewer): one byte each, or one UTF-8 sequence each in a name of host text.
std::size_t leading_bytes(const char* text, std::size_t length, std::size_t characters, bool host_text) {
  if (!host_text) return length < characters ? length : characters;
  const char* at = text;
  const char* end = text + length;
  for (std::size_t n = 0; n < characters && at < end; ++n) {
    if (next_utf8_char(&at, end) < 0) ++at;  // a byte that is not UTF-8 is a character of its own
  }
  return static_cast<std::size_t>(at - text);
}

}  // namespace

void make_board_file_name(const char* output_name, int board, std::string* name, bool whole_extension) {
  const char* p = output_name;
  while (*p == ' ') ++p;
  const char* drive_end = p;
  if (is_ascii_letter(p[0]) && p[1] == ':') drive_end = p + 2;
  // The directory runs to the last separator; it is not held to DOS's length here.
  const char* final_part = drive_end;
  for (const char* q = drive_end; *q; ++q) {
    if (*q == '\\' || *q == '/') final_part = q + 1;
  }
  bool host_text = is_host_text_name(final_part);
  const char* dot = std::strrchr(final_part, '.');
  std::size_t final_length = std::strlen(final_part);
  std::size_t base_length = dot ? static_cast<std::size_t>(dot - final_part) : final_length;
  std::size_t extension_length = dot ? final_length - base_length : 0;
  base_length = leading_bytes(final_part, base_length, base_kept, host_text);
  if (dot && !whole_extension) extension_length = leading_bytes(dot, extension_length, extension_limit, host_text);

  char number[8];
  std::snprintf(number, sizeof number, "%.3d", board);
  std::string final_name(final_part, base_length);
  final_name.append(number);
  if (dot) final_name.append(dot, extension_length);
  // Cut away, the characters code page 437 lacks may all be gone: what is left then
  // becomes code page 437 bytes, which name the same host file.
  if (host_text) {
    std::string cut = final_name;
    cp437_from_utf8(cut.c_str(), &final_name);
  }
  name->assign(p, static_cast<std::size_t>(final_part - p));
  name->append(final_name);
}

}  // namespace cvx
