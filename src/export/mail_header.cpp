#include "export/mail_header.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/cp437.h"

namespace cvx {
namespace {

constexpr std::size_t fold_column = 78;
// An encoded word is "=?UTF-8?B?" and "?=" around its base64: 75 characters leave 63
// for it, so 45 bytes of text (60 characters of base64).
constexpr std::size_t encoded_word_bytes = 45;

bool is_ascii_letter_or_digit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// atext of RFC 5322: what a display name's words may hold unquoted.
bool is_atext(unsigned char c) {
  return is_ascii_letter_or_digit(c) || (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

// Printable ASCII words separated by single blanks, nothing a reader could take for
// an encoded word: such text goes as it stands.
bool is_plain(const std::string& text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  if (text.find("  ") != std::string::npos || text.find("=?") != std::string::npos) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t blank = text.find(' ', at);
    if (blank == std::string::npos) blank = text.size();
    words.push_back(text.substr(at, blank - at));
    at = blank + 1;
  }
  return words;
}

void append_base64(std::string* out, const unsigned char* bytes, std::size_t n) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < n; i += 3) {
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (i + 1 < n) group |= uint32_t{bytes[i + 1]} << 8;
    if (i + 2 < n) group |= bytes[i + 2];
    *out += digits[(group >> 18) & 63];
    *out += digits[(group >> 12) & 63];
    *out += i + 1 < n ? digits[(group >> 6) & 63] : '=';
    *out += i + 2 < n ? digits[group & 63] : '=';
  }
}

// The length of the UTF-8 character that starts with this byte.
std::size_t char_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  return 2;
}

// The text as encoded words, each of whole characters.
std::vector<std::string> encoded_words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size()) {
      std::size_t next = end + char_length(static_cast<unsigned char>(text[end]));
      if (next - at > encoded_word_bytes) break;
      end = next;
    }
    if (end > text.size()) end = text.size();
    std::string word = "=?UTF-8?B?";
    append_base64(&word, reinterpret_cast<const unsigned char*>(text.data() + at), end - at);
    word += "?=";
    words.push_back(std::move(word));
    at = end;
  }
  return words;
}

std::string quoted_string(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// "Name:" and the words, each after a blank, a line end put before the blank where
// the next word would pass the fold column.
void put_folded(std::string* out, const char* name, const std::vector<std::string>& words) {
  std::size_t start = out->size();
  *out += name;
  *out += ':';
  std::size_t line_start = start;
  bool first = true;
  for (const std::string& word : words) {
    if (!first && out->size() - line_start + 1 + word.size() > fold_column) {
      *out += '\n';
      line_start = out->size();
    }
    *out += ' ';
    *out += word;
    first = false;
  }
  *out += '\n';
}

// The words of a text in a field: as they stand, or as encoded words.
std::vector<std::string> text_words(const std::string& text) {
  if (text.empty()) return {};
  return is_plain(text) ? words_of(text) : encoded_words(text);
}

}  // namespace

std::string header_text_utf8(const char* chars, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    auto b = static_cast<uint8_t>(chars[i]);
    if (b >= 0x20 && b < 0x7f) text += static_cast<char>(b);
    else append_cp437_as_utf8(text, b);
  }
  return text;
}

std::string address_local_part(const char* chars, int length) {
  std::string part;
  bool dot_pending = false;
  for (int i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(chars[i]);
    if (!is_ascii_letter_or_digit(c)) {
      dot_pending = true;
      continue;
    }
    if (dot_pending && !part.empty()) part += '.';
    dot_pending = false;
    part += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return part.empty() ? "unknown" : part;
}

void put_text_field(std::string* out, const char* name, const std::string& text) {
  put_folded(out, name, text_words(text));
}

void put_address_field(std::string* out, const char* name, const std::string& display_name,
                       const std::string& address) {
  std::vector<std::string> words;
  if (!display_name.empty()) {
    // Printable ASCII is kept as it stands in a quoted string (its blanks included)
    // when it is more than atoms between single blanks; anything else is encoded.
    bool ascii = true, atoms = is_plain(display_name);
    for (unsigned char c : display_name) {
      ascii = ascii && c >= 0x20 && c <= 0x7e;
      atoms = atoms && (c == ' ' || is_atext(c));
    }
    if (atoms) words = words_of(display_name);
    else if (ascii) words.push_back(quoted_string(display_name));
    else words = encoded_words(display_name);
  }
  words.push_back(display_name.empty() ? address : "<" + address + ">");
  put_folded(out, name, words);
}

void put_token_field(std::string* out, const char* name, const std::string& tokens) {
  put_folded(out, name, words_of(tokens));
}

}  // namespace cvx
