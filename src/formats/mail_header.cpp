#include "formats/mail_header.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"

namespace cvx {
namespace {

constexpr std::size_t fold_column = 78;
// An encoded word has at most 75 characters.
constexpr std::size_t encoded_word_limit = 75;

// atext of RFC 5322: what a display name's words may hold unquoted.
bool is_atext(unsigned char c) {
  return is_ascii_letter_or_digit(static_cast<char>(c)) || (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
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

std::string quoted_string(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A field being written: "Name:", then words, each after a blank, a line end put
// before the blank where the next word would pass the fold column.
struct FieldLine {
  PieceBuffer* out;
  std::size_t line_start;
  std::size_t bare_column;  // the column of a line with no word on it yet

  FieldLine(PieceBuffer* into, const char* name) : out(into), line_start(into->size()) {
    *out += name;
    *out += ':';
    bare_column = column();
  }
  std::size_t column() const { return out->size() - line_start; }
  // What a word after a blank may have of this line, an encoded word's limit at most.
  std::size_t room() const {
    std::size_t left = column() + 1 < fold_column ? fold_column - column() - 1 : 0;
    return left < encoded_word_limit ? left : encoded_word_limit;
  }
  void fold_for(std::size_t width) {
    // Never before the first word of a line: a line end right after the name would
    // start the value with a blank for readers that unfold by taking it out.
    if (column() + 1 + width > fold_column && column() > bare_column) {
      *out += '\n';
      line_start = out->size();
      bare_column = 0;
    }
  }
  void word(const std::string& w) {
    fold_for(w.size());
    *out += ' ';
    *out += w;
  }
  // The text as encoded words of whole characters, each as long as the line has
  // room for and 75 characters at most.
  void encoded(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
      if (room() < encoded_length(char_length(static_cast<unsigned char>(text[at])))) fold_for(fold_column);
      std::size_t room_left = room();
      std::size_t end = at;
      while (end < text.size()) {
        std::size_t next = end + char_length(static_cast<unsigned char>(text[end]));
        if (next > text.size() || encoded_length(next - at) > room_left) break;
        end = next;
      }
      if (end == at) end = at + char_length(static_cast<unsigned char>(text[at]));  // the line allows nothing more
      if (end > text.size()) end = text.size();
      std::string w = "=?UTF-8?B?";
      append_base64(&w, reinterpret_cast<const unsigned char*>(text.data() + at), end - at);
      w += "?=";
      *out += ' ';
      *out += w;
      at = end;
    }
  }
  void end() { *out += '\n'; }

  // "=?UTF-8?B?" and "?=" around the base64 of n bytes, 75 at the most.
  static std::size_t encoded_length(std::size_t n) { return 12 + (n + 2) / 3 * 4; }
};

// A text in a field: its words as they stand, or encoded words.
void put_text(FieldLine* line, const std::string& text) {
  if (text.empty()) return;
  if (line->column() + 1 + text.size() <= fold_column && is_plain(text)) {
    // Most texts fit the line as they are.
    *line->out += ' ';
    *line->out += text;
    return;
  }
  if (!is_plain(text)) {
    line->encoded(text);
    return;
  }
  for (const std::string& w : words_of(text)) line->word(w);
}

}  // namespace

void header_text_utf8(const char* chars, std::size_t length, std::string* text) {
  std::size_t printable = 0;
  while (printable < length && chars[printable] >= 0x20 && chars[printable] < 0x7f) ++printable;
  text->assign(chars, printable);
  for (std::size_t i = printable; i < length; ++i) {
    auto b = static_cast<uint8_t>(chars[i]);
    if (b >= 0x20 && b < 0x7f) *text += static_cast<char>(b);
    else append_cp437_as_utf8(*text, b);
  }
}

void address_local_part(const char* chars, std::size_t length, std::string* part) {
  char made[64];  // a name has 35 characters at the most
  std::size_t n = 0;
  bool dot_pending = false;
  for (std::size_t i = 0; i < length && n + 2 < sizeof made; ++i) {
    char c = chars[i];
    if (!is_ascii_letter_or_digit(c)) {
      dot_pending = true;
      continue;
    }
    if (dot_pending && n != 0) made[n++] = '.';
    dot_pending = false;
    made[n++] = ascii_lower(c);
  }
  if (n == 0) part->assign("unknown");
  else part->assign(made, n);
}

void put_text_field(PieceBuffer* out, const char* name, const std::string& text) {
  FieldLine line(out, name);
  put_text(&line, text);
  line.end();
}

void put_address_field(PieceBuffer* out, const char* name, const std::string& display_name,
                       const std::string& address) {
  FieldLine line(out, name);
  if (display_name.empty()) {
    line.word(address);
    line.end();
    return;
  }
  // Printable ASCII is kept as it stands in a quoted string (its blanks included)
  // when it is more than atoms between single blanks; anything else is encoded.
  bool ascii = true, atoms = is_plain(display_name);
  for (unsigned char c : display_name) {
    ascii = ascii && c >= 0x20 && c <= 0x7e;
    atoms = atoms && (c == ' ' || is_atext(c));
  }
  if (atoms) put_text(&line, display_name);
  else if (ascii) line.word(quoted_string(display_name));
  else line.encoded(display_name);
  line.fold_for(address.size() + 2);
  *out += " <";
  *out += address;
  *out += '>';
  line.end();
}

void put_token_field(PieceBuffer* out, const char* name, const std::string& tokens) {
  FieldLine line(out, name);
  if (line.column() + 1 + tokens.size() <= fold_column) {
    *out += ' ';
    *out += tokens;
  } else {
    for (const std::string& w : words_of(tokens)) line.word(w);
  }
  line.end();
}

}  // namespace cvx
