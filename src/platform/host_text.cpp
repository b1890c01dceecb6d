#include "platform/host_text.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"

namespace cvx {
namespace {

// The locale name the C library would take for LC_CTYPE.
const char* operator_locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

bool names_utf8(const char* codeset) {
  return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

}  // namespace

int cp437_from_utf8(const char* text, std::string* cp437) {
  const char* end = text + std::strlen(text);
  std::string out;
  int result = 0;
  for (const char* at = text; at < end;) {
    int32_t c = next_utf8_char(&at, end);
    if (c < 0) {
      result = -2;
      break;
    }
    int byte = c < 0x80 ? c : cp437_upper_byte_for(static_cast<char32_t>(c));
    if (byte < 0) result = -1;
    out += static_cast<char>(byte);
  }
  if (result == 0) *cp437 = std::move(out);
  else cp437->assign(text, end);
  return result;
}

std::string cp437_shown_for(const char* host_text) {
  const char* end = host_text + std::strlen(host_text);
  std::string out;
  for (const char* at = host_text; at < end;) {
    int32_t c = next_utf8_char(&at, end);
    if (c < 0) ++at;
    int byte = c < 0 ? -1 : c < 0x80 ? c : cp437_upper_byte_for(static_cast<char32_t>(c));
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

bool operator_charset_is_utf8() {
  const char* name = operator_locale_name();
  if (std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return true;
  locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
  // A locale that is not installed leaves the C library in C: as C.
  if (locale == static_cast<locale_t>(0)) return true;
  bool utf8 = names_utf8(nl_langinfo_l(CODESET, locale));
  freelocale(locale);
  return utf8;
}

std::string in_operator_charset(const std::string& utf8) {
  if (operator_charset_is_utf8()) return utf8;
  locale_t locale = newlocale(LC_CTYPE_MASK, operator_locale_name(), static_cast<locale_t>(0));
  locale_t was = uselocale(locale);
  std::string out;
  const char* end = utf8.data() + utf8.size();
  for (const char* at = utf8.data(); at < end;) {
    int32_t c = next_utf8_char(&at, end);
    if (c < 0) ++at;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t n = c < 0 ? static_cast<std::size_t>(-1) : std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
    if (n == static_cast<std::size_t>(-1)) out += '?';
    else out.append(bytes, n);
  }
  uselocale(was);
  freelocale(locale);
  return out;
}

}  // namespace cvx
