/*
 * Converts DOS names between code page 437 bytes and UTF-8, and compares them ignoring ASCII case.
 * The path functions split at either separator and convert name by name, so one path can mix both
 * encodings. The test for host text decides which names pass through unchanged.
 */
#include "platform/dos_names.h"

#include "platform/ascii.h"
#include "platform/cp437.h"
#include "platform/host_text.h"

namespace cvx {
namespace {

// Each name of a path (the text between separators) as `each` makes it, the
// separators kept.
template <typename Each>
std::string each_name(const std::string& path, Each each) {
  std::string made;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = path.find_first_of("\\/", at);
    // Empty names reach the callback too: "\A/B" yields "", "A" and "B", so leading and doubled
    // separators survive.
    made += each(path.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return made;
    made += path[end];
    at = end + 1;
  }
}

}  // namespace

bool is_host_text_name(const std::string& dos_name) {
  std::string ignored;
  return cp437_from_utf8(dos_name.c_str(), &ignored) == -1;
}

std::string dos_path_shown(const std::string& dos_path) {
  return each_name(
      dos_path, [](const std::string& name) { return is_host_text_name(name) ? cp437_shown_for(name.c_str()) : name; });
}

std::string dos_path_in_utf8(const std::string& dos_path) { return each_name(dos_path, host_name); }

std::string dos_form_of_value(const char* utf8_text) {
  std::string whole;
  if (cp437_from_utf8(utf8_text, &whole) != -1) return whole;
  // This pass reads what the failed whole-text conversion left in the output string.
  return each_name(whole, [](const std::string& name) {
    std::string dos;
    cp437_from_utf8(name.c_str(), &dos);
    return dos;
  });
}

std::string host_name(const std::string& dos_name) {
  if (is_host_text_name(dos_name)) return dos_name;
  std::string name;
  for (char c : dos_name) {
    // Without the cast, a signed char from 0x80 up would be negative.
    const Utf8Form& form = utf8_form_of(static_cast<uint8_t>(c));
    name.append(form.bytes, form.length);
  }
  return name;
}

std::string upper_ascii(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

bool same_without_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (ascii_upper(*a) != ascii_upper(*b)) return false;
  }
  // At least one string has ended here, so "AB" against "ABC" compares the terminator with 'C' and
  // fails.
  return *a == *b;
}

}  // namespace cvx
