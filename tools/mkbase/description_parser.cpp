// The description file's words, texts and numbers into a Description.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "description.h"
#include "failure.h"
#include "platform/cp437.h"

namespace mkbase {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The quotes themselves are dropped, so the flag is what tells the text "12" from the number 12.
struct Token {
  std::string text;
  bool quoted;
};

// Splits a line into words and quoted texts (escapes and UTF-8 already turned into bytes).
std::vector<Token> tokenize(const std::string& line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    // Outside quotes a # also ends a word it touches: abc#d gives the word abc.
    if (c == '#') break;
    if (c != '"') {
      std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#') ++i;
      tokens.push_back({line.substr(start, i - start), false});
      continue;
    }
    ++i;
    std::string text;
    bool closed = false;
    while (i < line.size()) {
      // Unsigned, so that bytes from 0x80 up do not turn negative and pass the ASCII test below.
      unsigned char u = static_cast<unsigned char>(line[i]);
      if (u == '"') {
        closed = true;
        ++i;
        break;
      }
      if (u == '\\') {
        if (i + 1 >= line.size()) fail("a backslash ends the line");
        char e = line[i + 1];
        // Both characters of the escape are passed here, so for \x the two digits stand at i and i
        // + 1.
        i += 2;
        switch (e) {
          case '\\':
            text += '\\';
            break;
          case '"':
            text += '"';
            break;
          case 'r':
            text += '\r';
            break;
          case 'n':
            text += '\n';
            break;
          case 't':
            text += '\t';
            break;
          case 'e':
            text += '\x1b';
            break;
          case '0':
            text += '\0';
            break;
          case 'x': {
            int high = i < line.size() ? hex_digit(line[i]) : -1;
            int low = i + 1 < line.size() ? hex_digit(line[i + 1]) : -1;
            if (high < 0 || low < 0) fail("\\x needs two hexadecimal digits");
            // The byte goes in as it is, with no UTF-8 or code page step: \x8D gives 8 * 16 + 13 =
            // 141.
            text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
          }
          default:
            fail("unknown escape \\", std::string(1, e));
        }
        continue;
      }
      if (u < 0x80) {
        text += static_cast<char>(u);
        ++i;
        continue;
      }
      // UTF-8 sequence to one code page 437 byte.
      const char* at = line.data() + i;
      // The call moves `at` past the whole sequence, and i is then worked out again from it.
      int32_t cp = cvx::next_utf8_char(&at, line.data() + line.size());
      if (cp < 0) fail("text is not UTF-8");
      i = static_cast<std::size_t>(at - line.data());
      int byte = cvx::cp437_upper_byte_for(static_cast<char32_t>(cp));
      if (byte < 0) fail("a character that code page 437 does not have");
      text += static_cast<char>(byte);
    }
    // A text cannot run on to the next line, since one line is all this function sees.
    if (!closed) fail("a text without its closing quote");
    tokens.push_back({text, true});
  }
  return tokens;
}

// Base 0 lets strtol take the prefixes of C: 0x10 is 16 and 010 is 8. errno is cleared first
// because strtol sets it on overflow but does not reset it on success; the check on `end` refuses
// trailing characters, as in 12abc.
long number_of(const Token& token) {
  if (token.quoted) fail("a number was expected, not a text");
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(token.text.c_str(), &end, 0);
  if (errno != 0 || end == token.text.c_str() || *end != '\0') fail("not a number: ", token.text);
  return value;
}

// The result refers into the token, so it lasts as long as the token does.
const std::string& text_of(const Token& token) {
  if (!token.quoted) fail("a text in double quotes was expected: ", token.text);
  return token.text;
}

// n includes the leading word: 2 means the word and one value. The tokens must not be empty.
void expect_count(const std::vector<Token>& tokens, std::size_t n) {
  if (tokens.size() != n) fail("wrong number of values for ", tokens[0].text);
}

long board_number(const Token& token) {
  long n = number_of(token);
  if (n < 1 || n > board_total) fail("board number out of 1..200: ", token.text);
  return n;
}

// The header field a description word names; nullptr for any other word.
Field* field_named(Message& m, const std::string& word) {
  return word == "from"      ? &m.from
         : word == "to"      ? &m.to
         : word == "subject" ? &m.subject
         : word == "date"    ? &m.date
         : word == "time"    ? &m.time
                             : nullptr;
}

// Applies one line inside a message to `m`. False means the word is unknown and leaves the message
// to the caller; a bad value for a known word ends the program here through fail.
bool message_line(Message& m, const std::vector<Token>& t) {
  const std::string& word = t[0].text;
  if (Field* field = field_named(m, word)) {
    expect_count(t, 2);
    field->text = text_of(t[1]);
    return true;
  }
  // The ending is cut off to find the field: to_count leaves "to". block_count has the same ending
  // but is a word of its own, handled further down.
  if (word != "block_count" && word.size() > 6 && word.compare(word.size() - 6, 6, "_count") == 0) {
    Field* counted = field_named(m, word.substr(0, word.size() - 6));
    if (!counted) return false;
    expect_count(t, 2);
    long n = number_of(t[1]);
    if (n < 0 || n > 255) fail("a count byte is 0..255");
    counted->count = static_cast<int>(n);
    return true;
  }
  if (word == "prev" || word == "next") {
    expect_count(t, 2);
    long n = number_of(t[1]);
    if (n < 0 || n > 65535) fail("a reply link is 0..65535");
    (word == "prev" ? m.prev : m.next) = static_cast<unsigned long>(n);
    return true;
  }
  if (word == "deleted") {
    expect_count(t, 1);
    m.deleted = true;
    return true;
  }
  if (word == "header_number") {
    expect_count(t, 2);
    // No range is checked; write_described keeps the low 16 bits.
    m.header_number = number_of(t[1]);
    return true;
  }
  if (word == "first_block" || word == "block_count") {
    expect_count(t, 2);
    // Negative values are refused because -1 in these members means that the real value is
    // written.
    long n = number_of(t[1]);
    if (n < 0 || n > 65535) fail("a block number is 0..65535");
    (word == "first_block" ? m.first_block : m.block_count) = n;
    return true;
  }
  if (word == "line" || word == "text") {
    expect_count(t, 2);
    std::string bytes = text_of(t[1]);
    if (word == "line") bytes += '\r';
    for (char c : bytes) {
      // A new block is opened when a further byte needs it, not when the last one fills up. A body
      // of exactly block_text bytes thus stays one block, and one byte more makes two.
      if (m.blocks.back().size() == block_text) m.blocks.emplace_back();
      m.blocks.back() += c;
    }
    return true;
  }
  if (word == "break") {
    expect_count(t, 1);
    // The new block exists at once, even if no text follows, so a "break" at the end of a body
    // adds an empty block that is still written.
    m.blocks.emplace_back();
    return true;
  }
  return false;
}

}  // namespace

// Works line by line with one piece of state, open_message: while it is set, lines go to
// message_line until "end"; otherwise they are settings of the base. Values are added to what
// `base` already holds.
void read_description(const char* path, Description& base) {
  std::FILE* in = std::fopen(path, "rb");
  if (!in) fail("cannot open the description ", path);
  int line_number = 0;
  std::string line;
  Message* open_message = nullptr;
  // An int, so that EOF stays distinct from a byte of 0xFF.
  int c;
  bool more = true;
  while (more) {
    line.clear();
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    // A last line without a newline is still handled, as `more` is tested after it.
    more = c != EOF;
    // Set before the line is split, so that faults in tokenize name the right line too.
    fail_at_line(path, ++line_number);
    std::vector<Token> t = tokenize(line);
    if (t.empty()) continue;
    if (t[0].quoted) fail("a line starts with a word");
    const std::string& word = t[0].text;
    if (open_message) {
      if (word == "end") {
        expect_count(t, 1);
        open_message = nullptr;
      } else if (!message_line(*open_message, t)) {
        fail("unknown word in a message: ", word);
      }
      continue;
    }
    if (word == "message") {
      expect_count(t, 3);
      Message m;
      m.number = number_of(t[1]);
      m.board = number_of(t[2]);
      if (m.number < -32768 || m.number > 65535) fail("a message number is a 16-bit value");
      if (m.board < 0 || m.board > 255) fail("an index entry's board is one byte");
      base.messages.push_back(m);
      // The pointer into the vector stays valid because no message can be added while one is open:
      // inside a message the word "message" is unknown.
      open_message = &base.messages.back();
      // Holds the message's place in the index order; write_described fills in number and board.
      base.index.push_back({0, 0, static_cast<long>(base.messages.size() - 1)});
    } else if (word == "board") {
      if (t.size() != 3 && t.size() != 5) fail("board N \"Name\" [count C]");
      long n = board_number(t[1]);
      std::string name = text_of(t[2]);
      if (name.size() > board_bytes - 1) fail("a board name holds at most 127 characters");
      // A second line for the same board replaces the name, but a count given earlier stays unless
      // the new line has its own.
      base.board_names[n - 1] = name;
      if (t.size() == 5) {
        if (t[3].text != "count") fail("board N \"Name\" [count C]");
        long count = number_of(t[4]);
        if (count < 0 || count > 255) fail("a count byte is 0..255");
        base.board_counts[n - 1] = static_cast<int>(count);
      }
    } else if (word == "active") {
      expect_count(t, 3);
      long n = board_number(t[1]);
      long count = number_of(t[2]);
      if (count < 0 || count > 65535) fail("an active count is 0..65535");
      base.active[n - 1] = count;
    } else if (word == "index") {
      expect_count(t, 3);
      long number = number_of(t[1]);
      long board = number_of(t[2]);
      if (number < -32768 || number > 65535) fail("a message number is a 16-bit value");
      if (board < 0 || board > 255) fail("an index entry's board is one byte");
      // `message` keeps its default of -1, which marks the entry as bare.
      base.index.push_back({number, board});
    } else if (word == "system_dir" || word == "message_base_dir") {
      // The directory may be a bare word or a quoted text; quotes are needed when it contains a
      // space or #.
      expect_count(t, 2);
      (word == "system_dir" ? base.system_dir : base.message_base_dir) = t[1].text;
    } else if (word == "system_path" || word == "message_base_path") {
      expect_count(t, 2);
      if (word == "system_path") {
        base.system_path = text_of(t[1]);
        // A flag of its own, so that an empty text can be asked for and is not taken for a missing
        // one.
        base.system_path_set = true;
      } else {
        base.message_base_path = text_of(t[1]);
        base.message_base_path_set = true;
      }
    } else if (word == "system_path_count" || word == "message_base_path_count") {
      expect_count(t, 2);
      long n = number_of(t[1]);
      if (n < 0 || n > 255) fail("a count byte is 0..255");
      (word == "system_path_count" ? base.system_path_count : base.message_base_path_count) = static_cast<int>(n);
    } else if (word == "config_size") {
      expect_count(t, 2);
      base.config_size = number_of(t[1]);
      if (base.config_size < 0) fail("a size is not negative");
    } else if (word == "lower_case_names") {
      expect_count(t, 1);
      base.lower_case = true;
    } else if (word == "truncate") {
      expect_count(t, 3);
      long size = number_of(t[2]);
      if (size < 0) fail("a size is not negative");
      // The file name is not checked until apply_truncations, after the files are written.
      base.truncations.push_back({t[1].text, size});
    } else if (word == "omit") {
      expect_count(t, 2);
      base.omitted.push_back(t[1].text);
    } else {
      fail("unknown word: ", word);
    }
  }
  if (open_message) fail("a message without its end");
  std::fclose(in);
  fail_at_line(path, 0);
}

}  // namespace mkbase
