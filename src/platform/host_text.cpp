/*
 * Converts text between UTF-8, code page 437 and the locale's charset, one character at a time
 * through next_utf8_char. A negative character marks bytes that do not decode; each loop then
 * either stops or steps over a single byte, so it always moves forward. The visible_ functions
 * share visible_text, which escapes what a terminal might act on.
 */
#include "platform/host_text.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"

namespace cvx {
namespace {

bool names_utf8(const char* codeset) {
  return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// The code page 437 byte of a character: ASCII as itself, else from the upper half;
// -1 when the code page has no such character.
int cp437_byte_for(int32_t c) { return c < 0x80 ? c : cp437_upper_byte_for(static_cast<char32_t>(c)); }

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
    int byte = cp437_byte_for(c);
    // The scan goes on after a missing character, because bytes further on that are not UTF-8 must
    // still turn the result into -2. The wrong byte added to out does no harm: out is dropped
    // unless the result is 0.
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
    int byte = c < 0 ? -1 : cp437_byte_for(c);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

namespace {

std::string visible_text(const std::string& host_text, bool double_backslashes) {
  std::string shown;
  const char* end = host_text.data() + host_text.size();
  for (const char* at = host_text.data(); at < end;) {
    const char* from = at;
    int32_t c = next_utf8_char(&at, end);
    if (c < 0) at = from + 1;
    // A failed decode is negative and so counts as a control here, which sends its one byte to the
    // escaping below. U+009B, stored as C2 9B, comes out as \xc2\x9b.
    bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    if (c == '\\' && double_backslashes) {
      shown += "\\\\";
    } else if (!control) {
      shown.append(from, at);
    } else {
      for (; from < at; ++from) {
        // Room for the backslash, the x, two digits and the closing null.
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(*from));
        shown += escaped;
      }
    }
  }
  return shown;
}

}  // namespace

std::string visible_host_text(const std::string& host_text) { return visible_text(host_text, true); }

std::string visible_dos_path(const std::string& utf8_path) { return visible_text(utf8_path, false); }

std::string visible_dos_text(const std::string& cp437) {
  std::string utf8;
  // Control bytes stay as they are, for visible_host_text to write as \xNN.
  for (char byte : cp437) {
    const Utf8Form& form = utf8_form_of(static_cast<uint8_t>(byte));
    utf8.append(form.bytes, form.length);
  }
  return visible_host_text(utf8);
}

// Only the character type category is taken, so number formats and sorting keep their present
// locale.
void take_operator_locale() { std::setlocale(LC_CTYPE, ""); }

bool operator_charset_is_utf8() {
  // A null locale asks for the current name and changes nothing.
  const char* name = std::setlocale(LC_CTYPE, nullptr);
  if (!name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return true;
  return names_utf8(nl_langinfo(CODESET));
}

std::string in_operator_charset(const std::string& utf8) {
  if (operator_charset_is_utf8()) return utf8;
  std::string out;
  const char* end = utf8.data() + utf8.size();
  for (const char* at = utf8.data(); at < end;) {
    int32_t c = next_utf8_char(&at, end);
    if (c < 0) ++at;
    char bytes[MB_LEN_MAX];
    // A fresh state for each character, so none depends on the one before it.
    std::mbstate_t state{};
    std::size_t n = c < 0 ? static_cast<std::size_t>(-1) : std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
    if (n == static_cast<std::size_t>(-1)) out += '?';
    else out.append(bytes, n);
  }
  return out;
}

}  // namespace cvx
