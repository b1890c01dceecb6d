#include "formats/mail_header.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/cp437.h"

namespace cvx {
namespace {

constexpr std::size_t fold_column = 78;
// An encoded word has at most 75 characters.
constexpr std::size_t encoded_word_limit = 75;

// What each byte may be in a header text that goes as it stands.
enum : uint8_t {
  printable = 1,  // printable ASCII, the blank among it
  atom = 2,       // atext of RFC 5322 (what a display name's words may hold unquoted), or the blank
};

inline constexpr struct HeaderBytes {
  uint8_t of[256];
  constexpr HeaderBytes() : of() {
    for (int c = 0x20; c <= 0x7e; ++c) of[c] = printable;
    for (int c = 0; c < 256; ++c) {
      if (is_ascii_letter_or_digit(static_cast<char>(c))) of[c] |= atom;
    }
    for (const char* c = " !#$%&'*+-/=?^_`{|}~"; *c; ++c) of[static_cast<unsigned char>(*c)] |= atom;
  }
} header_bytes;

// Printable ASCII words separated by single blanks, nothing a reader could take for
// an encoded word, and (with `kinds` holding atom) only atext in the words.
bool is_plain_of(const char* text, std::size_t n, uint8_t kinds) {
  if (n == 0 || text[0] == ' ' || text[n - 1] == ' ') return false;
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if ((header_bytes.of[c] & kinds) != kinds) return false;
    // The last byte is no blank, so a blank has one after it.
    if ((c == ' ' && text[i + 1] == ' ') || (c == '=' && i + 1 < n && text[i + 1] == '?')) return false;
  }
  return true;
}

bool is_atext(unsigned char c) { return c != ' ' && (header_bytes.of[c] & atom) != 0; }

// Printable ASCII words separated by single blanks, nothing a reader could take for
// an encoded word: such text goes as it stands.
bool is_plain(const char* text, std::size_t n) { return is_plain_of(text, n, printable); }
bool is_plain(const std::string& text) { return is_plain(text.data(), text.size()); }

// Words that a display name may hold unquoted, between single blanks.
bool is_atoms(const char* text, std::size_t n) { return is_plain_of(text, n, printable | atom); }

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

void append_base64(PieceBuffer* out, const unsigned char* bytes, std::size_t n) {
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

// What a Q-encoded word may hold as it stands wherever it is, a display name
// included; a blank goes as '_'.
bool is_q_literal(unsigned char c) {
  return is_ascii_letter_or_digit(static_cast<char>(c)) || (c != 0 && std::strchr("!*+-/", c) != nullptr);
}

std::size_t q_length(unsigned char c) { return c == ' ' || is_q_literal(c) ? 1 : 3; }

void append_q(PieceBuffer* out, const char* bytes, std::size_t n) {
  static const char hex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < n; ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c == ' ') {
      *out += '_';
    } else if (is_q_literal(c)) {
      *out += static_cast<char>(c);
    } else {
      *out += '=';
      *out += hex[c >> 4];
      *out += hex[c & 15];
    }
  }
}

// "=?UTF-8?B?" and "?=" around the base64 of n bytes.
std::size_t b_word_length(std::size_t n) { return 12 + (n + 2) / 3 * 4; }

// The length of the UTF-8 character that starts with this byte.
std::size_t char_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  return 2;
}

// Where an encoded word that starts at `at` and has `room` columns ends (`end` is
// `at` when no character fits), and whether it is Q-encoded.
struct EncodedCut {
  std::size_t end;
  bool q;
};

EncodedCut encoded_cut(const std::string& text, std::size_t at, std::size_t room) {
  std::size_t end = at, unpadded = at;
  while (end < text.size()) {
    std::size_t next = end + char_length(static_cast<unsigned char>(text[end]));
    if (next > text.size() || b_word_length(next - at) > room) break;
    end = next;
    if ((end - at) % 3 == 0) unpadded = end;
  }
  if (end == at || end == text.size()) return {end, false};  // the last word may be padded
  if (unpadded > at) return {unpadded, false};
  std::size_t length = 12;
  end = at;
  while (end < text.size()) {
    std::size_t next = end + char_length(static_cast<unsigned char>(text[end]));
    if (next > text.size()) break;
    std::size_t more = 0;
    for (std::size_t i = end; i < next; ++i) more += q_length(static_cast<unsigned char>(text[i]));
    if (length + more > room) break;
    length += more;
    end = next;
  }
  return {end, true};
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

  FieldLine(PieceBuffer* into, std::string_view name) : out(into), line_start(into->size()) {
    out->append(name.data(), name.size());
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
  // The text as encoded words, each as long as the line has room for and 75
  // characters at most, each of whole characters. Strict readers join the base64 of
  // adjacent words before decoding it, so every word but the last holds a multiple of
  // three bytes and needs no padding; where no such cut fits, the word is Q-encoded.
  void encoded(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
      EncodedCut cut = encoded_cut(text, at, room());
      if (cut.end == at) {
        fold_for(fold_column);
        cut = encoded_cut(text, at, room());
      }
      if (cut.end == at) {
        // No room even on a line of its own: one character, past the column.
        std::size_t next = at + char_length(static_cast<unsigned char>(text[at]));
        if (next > text.size()) next = text.size();
        cut = {next, next < text.size() && (next - at) % 3 != 0};
      }
      *out += ' ';
      if (cut.q) {
        *out += "=?UTF-8?Q?";
        append_q(out, text.data() + at, cut.end - at);
      } else {
        *out += "=?UTF-8?B?";
        append_base64(out, reinterpret_cast<const unsigned char*>(text.data() + at), cut.end - at);
      }
      *out += "?=";
      at = cut.end;
    }
  }
  void end() { *out += '\n'; }
};

// Whether the words of a text that starts a field's value each fit a line: the first
// beside the name, where it must stay, any other on a line of its own.
bool words_fit_their_lines(const FieldLine& line, const std::string& text) {
  std::size_t widest = line.column() + 1 < fold_column ? fold_column - line.column() - 1 : 0;
  for (const std::string& w : words_of(text)) {
    if (w.size() > widest) return false;
    widest = fold_column - 1;
  }
  return true;
}

// A text that starts a field's value: its words as they stand, or encoded words.
// A word too long for any line goes encoded too: encoded words may be cut anywhere
// and a reader joins them back without a blank.
void put_text(FieldLine* line, const std::string& text) {
  if (text.empty()) return;
  bool plain = is_plain(text);
  if (plain && line->column() + 1 + text.size() <= fold_column) {
    // Most texts fit the line as they are.
    *line->out += ' ';
    *line->out += text;
    return;
  }
  if (!plain || !words_fit_their_lines(*line, text)) {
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

namespace {

// Each byte's place in an address's local part: its lower case for a letter or
// digit, else 0.
inline constexpr struct LocalPartBytes {
  char of[256];
  constexpr LocalPartBytes() : of() {
    for (int c = 0; c < 256; ++c) {
      if (is_ascii_letter_or_digit(static_cast<char>(c))) of[c] = ascii_lower(static_cast<char>(c));
    }
  }
} local_part_bytes;

}  // namespace

std::size_t address_local_part(const char* chars, std::size_t length, char* part) {
  // A name has 35 characters at the most.
  std::size_t n = 0;
  bool dot_pending = false;
  for (std::size_t i = 0; i < length && n + 2 < local_part_room; ++i) {
    char c = local_part_bytes.of[static_cast<unsigned char>(chars[i])];
    if (c == 0) {
      dot_pending = true;
      continue;
    }
    if (dot_pending && n != 0) part[n++] = '.';
    dot_pending = false;
    part[n++] = c;
  }
  if (n != 0) return n;
  std::memcpy(part, "unknown", 7);
  return 7;
}

void address_local_part(const char* chars, std::size_t length, std::string* part) {
  char made[local_part_room];
  part->assign(made, address_local_part(chars, length, made));
}

void put_text_field(PieceBuffer* out, std::string_view name, const std::string& text) {
  FieldLine line(out, name);
  put_text(&line, text);
  line.end();
}

void put_address_field(PieceBuffer* out, std::string_view name, const std::string& display_name,
                       const std::string& address) {
  FieldLine line(out, name);
  if (display_name.empty()) {
    line.word(address);
    line.end();
    return;
  }
  // Printable ASCII is kept as it stands in a quoted string (its blanks included)
  // when it is more than atoms between single blanks; anything else is encoded, and
  // so is a name with "=?" in it: readers decode what looks like an encoded word even
  // inside quotes, so a caller could appear under any name he wrote that way.
  bool ascii = display_name.find("=?") == std::string::npos, atoms = is_plain(display_name);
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

void put_token_field(PieceBuffer* out, std::string_view name, const std::string& tokens) {
  put_token_field(out, name, tokens.data(), tokens.size());
}

namespace {

// "Name: ", the pieces and the line end, when the line holds them whole.
bool put_whole_line(PieceBuffer* out, std::string_view name, std::initializer_list<std::string_view> pieces) {
  std::size_t name_n = name.size(), n = 0;
  for (std::string_view piece : pieces) n += piece.size();
  if (name_n + 2 + n > fold_column) return false;
  char* at = out->room(name_n + n + 3);
  copy_short(at, name.data(), name_n);
  at += name_n;
  *at++ = ':';
  *at++ = ' ';
  for (std::string_view piece : pieces) {
    copy_short(at, piece.data(), piece.size());
    at += piece.size();
  }
  *at++ = '\n';
  out->commit(at);
  return true;
}

}  // namespace

void put_token_field(PieceBuffer* out, std::string_view name, const char* tokens, std::size_t n) {
  if (put_whole_line(out, name, {{tokens, n}})) return;
  // Too long for one line: folded between its tokens.
  FieldLine line(out, name);
  for (const std::string& w : words_of(std::string(tokens, n))) line.word(w);
  line.end();
}

bool put_plain_text_field(PieceBuffer* out, std::string_view name, const char* text, std::size_t n) {
  return is_plain(text, n) && put_whole_line(out, name, {{text, n}});
}

bool put_plain_address_field(PieceBuffer* out, std::string_view name, const char* display_name, std::size_t n,
                             const char* address, std::size_t address_n) {
  if (n == 0) return put_whole_line(out, name, {{address, address_n}});
  // The name, a blank and "<address>" on the field's one line.
  return is_atoms(display_name, n) && put_whole_line(out, name, {{display_name, n}, " <", {address, address_n}, ">"});
}

}  // namespace cvx
