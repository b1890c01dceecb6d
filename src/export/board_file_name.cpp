#include <cstdio>
#include <cstring>

#include "export/criteria.h"
#include "export/export_engine.h"
#include "platform/ascii.h"

namespace cvx {
namespace {

constexpr std::size_t base_kept = 6;
constexpr std::size_t extension_limit = 4;  // the dot included

}  // namespace

void make_board_file_name(const char* output_name, int board, std::string* name) {
  const char* p = output_name;
  while (*p == ' ') ++p;
  const char* drive_end = p;
  if (is_ascii_letter(p[0]) && p[1] == ':') drive_end = p + 2;
  // The directory runs to the last separator; it is not held to DOS's length here.
  const char* final_part = drive_end;
  for (const char* q = drive_end; *q; ++q) {
    if (*q == '\\' || *q == '/') final_part = q + 1;
  }
  const char* dot = std::strrchr(final_part, '.');
  std::size_t final_length = std::strlen(final_part);
  std::size_t base_length = dot ? static_cast<std::size_t>(dot - final_part) : final_length;
  std::size_t extension_length = dot ? final_length - base_length : 0;
  if (base_length > base_kept) base_length = base_kept;
  if (extension_length > extension_limit) extension_length = extension_limit;

  char number[8];
  std::snprintf(number, sizeof number, "%.3d", board);
  name->assign(p, static_cast<std::size_t>(final_part - p));
  name->append(final_part, base_length);
  name->append(number);
  if (dot) name->append(dot, extension_length);
}

void make_board_file_name(int board, std::string* name) {
  make_board_file_name(export_criteria().output_name.c_str(), board, name);
}

}  // namespace cvx
