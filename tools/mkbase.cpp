// mkbase: writes a BBS message base (CONFIG.CV, MESSAGES.CV, MSGINFO.BBS, MSGIDX.BBS,
// MSGHDR.BBS, MSGTXT.BBS) from a small description file, or a large synthetic one.
//
//   mkbase [--dos-root TEXT] DESCRIPTION OUTDIR
//   mkbase --generate [--messages N] [--boards N] [--seed N] [--text-bytes N]
//          [--reach-last-block] [--dos-root TEXT] OUTDIR
//
// --generate (by default 32767 messages over 200 boards, about 16 MB of text) puts the
// messages on random boards in a shuffled index order, fills every header field, links
// some replies both ways, and writes bodies of lines of 20 to 79 characters with now
// and then a long paragraph that wraps, kludge lines, a coloured line (escape
// sequences), line feeds and soft returns. The same seed gives the same base.
// --reach-last-block makes a base at the format's limit instead of --text-bytes: the
// messages but the last share the 65,535 blocks a first block can name, and the last
// starts at block 65,535 with 65,535 blocks, so that its text ends at the last block
// any message can reach (MSGTXT.BBS of 33.5 MB).
//
// The description is read line by line; "#" starts a comment outside quotes. Texts are
// in double quotes with the escapes \\ \" \r \n \t \e (27) \0 and \xHH; any other
// character outside ASCII is taken as UTF-8 and written as its code page 437 byte.
//
//   board N "Name" [count C]     the name of board N in MESSAGES.CV (all 200 records
//                                are written; unnamed boards have an empty name)
//   active B N                   MSGINFO's live count for board B instead of the
//                                number of live index entries the description gives it
//   index NUMBER BOARD           a bare index entry at this point of the index order
//                                (NUMBER may be -1 or 65535 for a deleted entry)
//   message NUMBER BOARD         a message: an index entry and the header record of
//                                NUMBER, with these lines up to "end":
//       from|to|subject|date|time "TEXT"   header fields
//       from_count|to_count|subject_count|date_count|time_count N
//                                          count byte written instead of the length
//       prev N, next N                     reply links
//       deleted                            the index entry reads FF FF
//       header_number N                    number written in the header record
//       first_block N, block_count N       written instead of the real ones
//       line "TEXT"                        body text followed by a carriage return
//       text "TEXT"                        body text as it stands
//       break                              the body's current text block ends here
//   end
//   system_dir DIR, message_base_dir DIR   subdirectories of OUTDIR for the files
//   system_path "TEXT", message_base_path "TEXT"
//                                written into CONFIG.CV instead of the directory
//   system_path_count N, message_base_path_count N    count bytes written instead
//   config_size N                CONFIG.CV's size (3186 by default)
//   lower_case_names             the files get lower-case names on disk
//   truncate FILE BYTES          cut (or zero-extend) a written file to this size
//   omit FILE                    do not write this file
//
// CONFIG.CV names the directories as OUTDIR's absolute path, or with --dos-root as
// that text (say "C:\" for a drive mapped to OUTDIR) followed by the subdirectory.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "export/record_encoders.h"
#include "platform/cp437.h"
#include "shell/config_record.h"

namespace {

constexpr int board_total = cvx::board_count;
constexpr std::size_t config_bytes = cvx::config_layout::bytes;
constexpr std::size_t header_bytes = cvx::msg_header_bytes;
constexpr std::size_t block_bytes = cvx::msg_text_block_bytes;
constexpr std::size_t block_text = cvx::msg_text_layout::text_capacity;
constexpr std::size_t board_bytes = cvx::board_record_bytes;
constexpr std::size_t info_bytes = cvx::msg_info_bytes;

struct Field {
  std::string text;
  int count = -1;  // -1: the text's length

  cvx::FieldText as_written() const { return {text, count}; }
};

struct Message {
  long number = 0;
  long board = 0;
  long header_number = LONG_MIN;  // LONG_MIN: the same as number
  bool deleted = false;
  Field from, to, subject, date, time;
  unsigned long prev = 0, next = 0;
  long first_block = -1, block_count = -1;
  std::vector<std::string> blocks{std::string()};
};

struct IndexEntry {
  long number;
  long board;
  long message = -1;  // index into the messages when the entry is a message's
};

struct Truncation {
  std::string file;
  long size;
};

struct Base {
  std::string board_names[board_total];
  int board_counts[board_total];
  long active[board_total];
  std::vector<Message> messages;
  std::vector<IndexEntry> index;  // in index order; messages add theirs here too
  std::string system_dir, message_base_dir;
  bool system_path_set = false, message_base_path_set = false;
  std::string system_path, message_base_path;
  int system_path_count = -1, message_base_path_count = -1;
  long config_size = static_cast<long>(config_bytes);
  bool lower_case = false;
  std::vector<Truncation> truncations;
  std::vector<std::string> omitted;
  Base() {
    for (int i = 0; i < board_total; ++i) {
      board_counts[i] = -1;
      active[i] = -1;
    }
  }
};

const char* description_name = "";
int line_number = 0;

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
  if (line_number > 0) std::fprintf(stderr, "mkbase: %s:%d: %s%s\n", description_name, line_number, what, detail.c_str());
  else std::fprintf(stderr, "mkbase: %s%s\n", what, detail.c_str());
  std::exit(1);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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
      unsigned char u = static_cast<unsigned char>(line[i]);
      if (u == '"') {
        closed = true;
        ++i;
        break;
      }
      if (u == '\\') {
        if (i + 1 >= line.size()) fail("a backslash ends the line");
        char e = line[i + 1];
        i += 2;
        switch (e) {
          case '\\': text += '\\'; break;
          case '"': text += '"'; break;
          case 'r': text += '\r'; break;
          case 'n': text += '\n'; break;
          case 't': text += '\t'; break;
          case 'e': text += '\x1b'; break;
          case '0': text += '\0'; break;
          case 'x': {
            int high = i < line.size() ? hex_digit(line[i]) : -1;
            int low = i + 1 < line.size() ? hex_digit(line[i + 1]) : -1;
            if (high < 0 || low < 0) fail("\\x needs two hexadecimal digits");
            text += static_cast<char>(high * 16 + low);
            i += 2;
            break;
          }
          default: fail("unknown escape \\", std::string(1, e));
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
      int32_t cp = cvx::next_utf8_char(&at, line.data() + line.size());
      if (cp < 0) fail("text is not UTF-8");
      i = static_cast<std::size_t>(at - line.data());
      int byte = cvx::cp437_upper_byte_for(static_cast<char32_t>(cp));
      if (byte < 0) fail("a character that code page 437 does not have");
      text += static_cast<char>(byte);
    }
    if (!closed) fail("a text without its closing quote");
    tokens.push_back({text, true});
  }
  return tokens;
}

long number_of(const Token& token) {
  if (token.quoted) fail("a number was expected, not a text");
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(token.text.c_str(), &end, 0);
  if (errno != 0 || end == token.text.c_str() || *end != '\0') fail("not a number: ", token.text);
  return value;
}

const std::string& text_of(const Token& token) {
  if (!token.quoted) fail("a text in double quotes was expected: ", token.text);
  return token.text;
}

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

bool message_line(Message& m, const std::vector<Token>& t) {
  const std::string& word = t[0].text;
  if (Field* field = field_named(m, word)) {
    expect_count(t, 2);
    field->text = text_of(t[1]);
    return true;
  }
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
    m.header_number = number_of(t[1]);
    return true;
  }
  if (word == "first_block" || word == "block_count") {
    expect_count(t, 2);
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
      if (m.blocks.back().size() == block_text) m.blocks.emplace_back();
      m.blocks.back() += c;
    }
    return true;
  }
  if (word == "break") {
    expect_count(t, 1);
    m.blocks.emplace_back();
    return true;
  }
  return false;
}

void read_description(const char* path, Base& base) {
  std::FILE* in = std::fopen(path, "rb");
  if (!in) fail("cannot open the description ", path);
  description_name = path;
  std::string line;
  Message* open_message = nullptr;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    more = c != EOF;
    ++line_number;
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
      open_message = &base.messages.back();
      base.index.push_back({0, 0, static_cast<long>(base.messages.size() - 1)});
    } else if (word == "board") {
      if (t.size() != 3 && t.size() != 5) fail("board N \"Name\" [count C]");
      long n = board_number(t[1]);
      std::string name = text_of(t[2]);
      if (name.size() > board_bytes - 1) fail("a board name holds at most 127 characters");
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
      base.index.push_back({number, board});
    } else if (word == "system_dir" || word == "message_base_dir") {
      expect_count(t, 2);
      (word == "system_dir" ? base.system_dir : base.message_base_dir) = t[1].text;
    } else if (word == "system_path" || word == "message_base_path") {
      expect_count(t, 2);
      if (word == "system_path") {
        base.system_path = text_of(t[1]);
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
  line_number = 0;
}

// ---- writing -------------------------------------------------------------------

uint16_t word(unsigned long value) { return static_cast<uint16_t>(value & 0xFFFF); }

void make_directories(const std::string& path) {
  std::string so_far;
  std::size_t at = 0;
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    so_far = path.substr(0, end);
    if (!so_far.empty() && ::mkdir(so_far.c_str(), 0777) != 0 && errno != EEXIST) fail("cannot make the directory ", so_far);
    at = end + 1;
  }
}

struct Output {
  std::string dir;
  bool lower_case = false;
  std::vector<std::string> omitted;
};

std::string file_path(const Output& out, const std::string& subdir, const char* name) {
  std::string file = name;
  if (out.lower_case) {
    for (char& c : file) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  std::string dir = subdir.empty() ? out.dir : out.dir + "/" + subdir;
  make_directories(dir);
  return dir + "/" + file;
}

bool omitted(const Output& out, const char* name) {
  for (const std::string& o : out.omitted) {
    if (strcasecmp(o.c_str(), name) == 0) return true;
  }
  return false;
}

std::FILE* create(const Output& out, const std::string& subdir, const char* name) {
  if (omitted(out, name)) return nullptr;
  std::string path = file_path(out, subdir, name);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot create ", path);
  return f;
}

void write_bytes(std::FILE* f, const void* data, std::size_t n) {
  if (f && n > 0 && std::fwrite(data, 1, n, f) != n) fail("a write failed");
}

void finish(std::FILE* f) {
  if (f && std::fclose(f) != 0) fail("a write failed");
}

std::string absolute(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) fail("cannot find the current directory");
  return std::string(cwd) + "/" + dir;
}

// The directory text CONFIG.CV gives for a subdirectory of the output.
std::string config_directory(const Output& out, const char* dos_root, const std::string& subdir) {
  if (dos_root) {
    std::string text = dos_root;
    if (!subdir.empty()) {
      std::string dos_sub = subdir;
      std::replace(dos_sub.begin(), dos_sub.end(), '/', '\\');
      text += dos_sub + "\\";
    }
    return text;
  }
  std::string text = absolute(out.dir);
  if (!subdir.empty()) text += "/" + subdir;
  if (text.back() != '/') text += '/';
  return text;
}

void write_config(const Output& out, const std::string& system_path, int system_count,
                  const std::string& message_base_path, int message_base_count, long size) {
  std::vector<unsigned char> config(std::max<std::size_t>(config_bytes, static_cast<std::size_t>(size)), 0);
  if (message_base_path.size() > cvx::config_layout::message_base_path_room) {
    fail("the message-base directory text has room for 60 characters: ", message_base_path);
  }
  if (system_path.size() > cvx::config_layout::system_path_room) fail("the system directory text is too long");
  cvx::encode_config_paths(message_base_path, message_base_count, system_path, system_count, config.data());
  std::FILE* f = create(out, "", "CONFIG.CV");
  write_bytes(f, config.data(), static_cast<std::size_t>(size));
  finish(f);
}

void write_boards(const Output& out, const std::string& subdir, const std::string* names, const int* counts) {
  std::FILE* f = create(out, subdir, "MESSAGES.CV");
  for (int i = 0; i < board_total; ++i) {
    unsigned char record[board_bytes] = {};
    cvx::encode_board_record({names[i], counts ? counts[i] : -1}, record);
    write_bytes(f, record, sizeof record);
  }
  finish(f);
}

void write_info(const Output& out, const std::string& subdir, const long* active) {
  uint16_t counts[board_total];
  for (int i = 0; i < board_total; ++i) counts[i] = word(static_cast<unsigned long>(active[i]));
  unsigned char info[info_bytes] = {};
  cvx::encode_msg_info(counts, info);
  std::FILE* f = create(out, subdir, "MSGINFO.BBS");
  write_bytes(f, info, sizeof info);
  finish(f);
}

void apply_truncations(const Output& out, const std::string& system_dir, const std::string& base_dir,
                       const std::vector<Truncation>& cuts) {
  for (const Truncation& cut : cuts) {
    const char* names[] = {"CONFIG.CV", "MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};
    const std::string* dirs[] = {nullptr, &system_dir, &base_dir, &base_dir, &base_dir, &base_dir};
    bool done = false;
    for (int i = 0; i < 6; ++i) {
      if (strcasecmp(cut.file.c_str(), names[i]) != 0) continue;
      std::string path = file_path(out, dirs[i] ? *dirs[i] : std::string(), names[i]);
      if (::truncate(path.c_str(), cut.size) != 0) fail("cannot cut ", path);
      done = true;
    }
    if (!done) fail("truncate names none of the six files: ", cut.file);
  }
}

void write_described(const Base& base, const Output& out, const char* dos_root) {
  std::string system_path = base.system_path_set ? base.system_path : config_directory(out, dos_root, base.system_dir);
  std::string message_base_path =
      base.message_base_path_set ? base.message_base_path : config_directory(out, dos_root, base.message_base_dir);
  write_config(out, system_path, base.system_path_count, message_base_path, base.message_base_path_count, base.config_size);
  write_boards(out, base.system_dir, base.board_names, base.board_counts);

  // Index order: bare entries where they stand, each message's entry where it began.
  std::vector<IndexEntry> index;
  for (const IndexEntry& entry : base.index) {
    if (entry.message >= 0) {
      const Message& m = base.messages[static_cast<std::size_t>(entry.message)];
      index.push_back({m.deleted ? 0xFFFF : m.number, m.board});
    } else {
      index.push_back(entry);
    }
  }
  long active[board_total];
  for (int i = 0; i < board_total; ++i) active[i] = 0;
  for (const IndexEntry& entry : index) {
    if ((entry.number & 0xFFFF) != 0xFFFF && entry.board >= 1 && entry.board <= board_total) ++active[entry.board - 1];
  }
  for (int i = 0; i < board_total; ++i) {
    if (base.active[i] >= 0) active[i] = base.active[i];
  }
  write_info(out, base.message_base_dir, active);

  std::FILE* f = create(out, base.message_base_dir, "MSGIDX.BBS");
  for (const IndexEntry& entry : index) {
    unsigned char bytes[cvx::msg_idx_entry_bytes];
    cvx::encode_index_entry(word(static_cast<unsigned long>(entry.number)), static_cast<uint8_t>(entry.board), bytes);
    write_bytes(f, bytes, sizeof bytes);
  }
  finish(f);

  // Headers by number (record number - 1); the text blocks one message after another.
  std::vector<unsigned char> headers;
  std::vector<unsigned char> blocks;
  for (const Message& m : base.messages) {
    std::size_t first = blocks.size() / block_bytes;
    std::size_t used = m.blocks.size();
    if (used == 1 && m.blocks[0].empty()) used = 0;
    for (std::size_t b = 0; b < used; ++b) {
      unsigned char block[block_bytes] = {};
      cvx::encode_text_block(m.blocks[b], block);
      blocks.insert(blocks.end(), block, block + block_bytes);
    }
    long number = m.number > 32767 ? m.number - 65536 : m.number;
    if (number < 1) continue;  // no record can hold it
    std::size_t at = static_cast<std::size_t>(number - 1) * header_bytes;
    if (headers.size() < at + header_bytes) headers.resize(at + header_bytes, 0);
    unsigned char* h = &headers[at];
    std::memset(h, 0, header_bytes);
    long written_number = m.header_number == LONG_MIN ? m.number : m.header_number;
    cvx::HeaderFields fields;
    fields.number = word(static_cast<unsigned long>(written_number));
    fields.prev_reply = word(m.prev);
    fields.next_reply = word(m.next);
    fields.first_block = word(static_cast<unsigned long>(m.first_block >= 0 ? m.first_block : static_cast<long>(first)));
    fields.block_count = word(static_cast<unsigned long>(m.block_count >= 0 ? m.block_count : static_cast<long>(used)));
    fields.time_text = m.time.as_written();
    fields.date_text = m.date.as_written();
    fields.to_name = m.to.as_written();
    fields.from_name = m.from.as_written();
    fields.subject = m.subject.as_written();
    cvx::encode_header(fields, h);
  }
  f = create(out, base.message_base_dir, "MSGHDR.BBS");
  write_bytes(f, headers.data(), headers.size());
  finish(f);
  f = create(out, base.message_base_dir, "MSGTXT.BBS");
  write_bytes(f, blocks.data(), blocks.size());
  finish(f);

  apply_truncations(out, base.system_dir, base.message_base_dir, base.truncations);
}

// ---- a large synthetic base ------------------------------------------------------

struct Random {
  uint64_t state;
  uint64_t next() {  // splitmix64: the same numbers on every host
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

const char* const words[] = {"the",    "board",  "modem",   "baud",   "node",  "sysop", "file",   "upload",
                             "thanks", "for",    "message", "reply",  "door",  "game",  "night",  "call",
                             "line",   "busy",   "echo",    "net",    "mail",  "point", "zone",   "packet",
                             "archive", "press", "any",     "key",    "hello", "world", "carrier", "lost",
                             "again",  "today",  "weekend", "meeting", "Rivermouth", "Lakeside", "club", "news"};

void put_text_byte(std::vector<unsigned char>& blocks, std::size_t& in_block, unsigned char byte) {
  if (in_block == block_text || blocks.empty()) {
    blocks.resize(blocks.size() + block_bytes, 0);
    in_block = 0;
  }
  std::size_t at = blocks.size() - block_bytes;
  blocks[at + 1 + in_block] = byte;
  ++in_block;
  blocks[at] = static_cast<unsigned char>(in_block);
}

void write_generated(const Output& out, const char* dos_root, long messages, long boards, uint64_t seed,
                     long text_bytes, bool reach_last_block) {
  if (messages < 1 || messages > 32767) fail("--messages is 1..32767");
  if (boards < 1 || boards > board_total) fail("--boards is 1..200");
  Random random{seed};
  std::string names[board_total];
  for (long b = 0; b < board_total; ++b) {
    if (b < boards) names[b] = "Synthetic Board " + std::to_string(b + 1);
  }
  write_config(out, config_directory(out, dos_root, ""), -1, config_directory(out, dos_root, ""), -1,
               static_cast<long>(config_bytes));
  write_boards(out, "", names, nullptr);

  std::vector<unsigned char> board_of(static_cast<std::size_t>(messages) + 1);
  long active[board_total] = {};
  for (long n = 1; n <= messages; ++n) {
    unsigned b = random.below(static_cast<unsigned>(boards)) + 1;
    board_of[static_cast<std::size_t>(n)] = static_cast<unsigned char>(b);
    ++active[b - 1];
  }
  write_info(out, "", active);

  std::vector<long> order(static_cast<std::size_t>(messages));
  for (long n = 0; n < messages; ++n) order[static_cast<std::size_t>(n)] = n + 1;
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.below(static_cast<unsigned>(i))]);
  std::FILE* f = create(out, "", "MSGIDX.BBS");
  for (long number : order) {
    unsigned char bytes[cvx::msg_idx_entry_bytes];
    cvx::encode_index_entry(word(static_cast<unsigned long>(number)), board_of[static_cast<std::size_t>(number)], bytes);
    write_bytes(f, bytes, sizeof bytes);
  }
  finish(f);

  // Whole blocks per message, as many as the 16-bit first block allows in all: every
  // message gets one and the rest go to messages picked at random.
  long wanted_blocks = text_bytes / static_cast<long>(block_text);
  long sharing = messages;  // the messages the wanted blocks go to
  if (reach_last_block) {
    if (messages < 2) fail("--reach-last-block needs two messages or more");
    wanted_blocks = 65535;
    sharing = messages - 1;
  }
  if (wanted_blocks > 65535) wanted_blocks = 65535;
  if (wanted_blocks < sharing) wanted_blocks = sharing;
  std::vector<uint16_t> block_counts(static_cast<std::size_t>(messages) + 1, 1);
  for (long extra = wanted_blocks - sharing; extra > 0; --extra) {
    ++block_counts[random.below(static_cast<unsigned>(sharing)) + 1];
  }
  if (reach_last_block) block_counts[static_cast<std::size_t>(messages)] = 65535;

  // Reply chains: a message answers the one before it now and then, and that one
  // then names it as its answer.
  std::vector<unsigned char> answers_previous(static_cast<std::size_t>(messages) + 2, 0);
  for (long n = 2; n <= messages; ++n) answers_previous[static_cast<std::size_t>(n)] = random.below(3) == 0;

  std::FILE* headers = create(out, "", "MSGHDR.BBS");
  std::FILE* text = create(out, "", "MSGTXT.BBS");
  std::size_t next_block = 0;
  std::vector<unsigned char> blocks;
  for (long n = 1; n <= messages; ++n) {
    std::size_t size = block_counts[static_cast<std::size_t>(n)] * block_text;
    blocks.clear();
    std::size_t in_block = 0, written = 0;
    auto put = [&](unsigned char byte) {
      if (written + 1 >= size) return;  // the last byte is the closing carriage return
      put_text_byte(blocks, in_block, byte);
      ++written;
    };
    auto put_string = [&](const char* s) {
      for (; *s; ++s) put(static_cast<unsigned char>(*s));
    };
    auto put_line_end = [&]() {
      unsigned pick = random.below(40);
      if (pick == 0) put(0x8D);  // a soft return before the real one
      put('\r');
      if (pick < 20) put('\n');
    };
    if (random.below(3) == 0) {
      put(1);
      put_string("MSGID: 1:555/");
      put_string(std::to_string(n).c_str());
      put_string(" 5a5e");
      put_string(std::to_string(n % 9973).c_str());
      put_line_end();
      if (random.below(2) == 0) {
        put(1);
        put_string("PID: Rivermouth Mailer 2.1");
        put_line_end();
      }
    }
    // Lines of 20 to 79 characters, now and then a long paragraph that wraps, a kludge
    // line in the middle or a line in colour.
    while (written + 1 < size) {
      unsigned kind = random.below(40);
      if (kind == 0) {
        put(1);
        put_string("PATH: 555/1 555/2");
        put_line_end();
        continue;
      }
      std::size_t target = kind < 5 ? 100 + random.below(400) : 30 + random.below(50);
      bool coloured = kind == 5;
      if (coloured) put_string("\x1b[1;33m");
      std::size_t column = 0;
      for (;;) {
        const char* word = words[random.below(sizeof words / sizeof words[0])];
        std::size_t length = std::strlen(word);
        if (column > 0 && column + 1 + length > target) break;
        if (column > 0) put(' ');
        put_string(word);
        column += (column > 0 ? 1 : 0) + length;
        if (column + 4 > target) break;
      }
      if (coloured) put_string("\x1b[0m");
      put_line_end();
    }
    put_text_byte(blocks, in_block, '\r');
    std::size_t count = blocks.size() / block_bytes;
    write_bytes(text, blocks.data(), blocks.size());

    static const char* const people[] = {"Pat Sample", "Lee Placeholder", "Sam Example", "Robin Testcase",
                                        "Alex Dummy",  "Kim Fictional",   "Jo Nobody",   "Chris Imaginary"};
    static const char* const topics[] = {"Modem settings", "Re: Door games", "Net mail routing", "File areas",
                                         "Weekend meeting", "Lakeside club news", "Upload ratios", "Echo rules"};
    cvx::HeaderFields fields;
    fields.number = word(static_cast<unsigned long>(n));
    fields.prev_reply = answers_previous[static_cast<std::size_t>(n)] ? word(static_cast<unsigned long>(n - 1)) : 0;
    fields.next_reply = answers_previous[static_cast<std::size_t>(n) + 1] ? word(static_cast<unsigned long>(n + 1)) : 0;
    if (next_block > 65535 || count > 65535) fail("the text does not fit 65536 blocks; ask for fewer --text-bytes");
    fields.first_block = word(next_block);
    fields.block_count = word(count);
    next_block += count;
    char clock[8], day[12];
    std::snprintf(clock, sizeof clock, "%02u:%02u", random.below(24), random.below(60));
    std::snprintf(day, sizeof day, "%02u-%02u-%02u", random.below(12) + 1, random.below(28) + 1, 90 + random.below(6));
    std::string to = n % 5 == 0 ? std::string("All") : std::string(people[random.below(8)]);
    std::string from = std::string(people[random.below(8)]) + " " + std::to_string(n % 97);
    std::string subject = std::string(topics[random.below(8)]) + " " + std::to_string(n % 311);
    fields.time_text = {clock};
    fields.date_text = {day};
    fields.to_name = {to};
    fields.from_name = {from};
    fields.subject = {subject};
    unsigned char h[header_bytes] = {};
    cvx::encode_header(fields, h);
    write_bytes(headers, h, sizeof h);
  }
  finish(headers);
  finish(text);
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: mkbase [--dos-root TEXT] DESCRIPTION OUTDIR\n"
               "       mkbase --generate [--messages N] [--boards N] [--seed N] [--text-bytes N]\n"
               "              [--reach-last-block] [--dos-root TEXT] OUTDIR\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  bool generate = false, reach_last_block = false;
  const char* dos_root = nullptr;
  long messages = 32767, boards = 200, text_bytes = 16 * 1000 * 1000;
  uint64_t seed = 1;
  std::vector<const char*> rest;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (a == "--generate") generate = true;
    else if (a == "--dos-root") dos_root = value();
    else if (a == "--messages") messages = std::strtol(value(), nullptr, 10);
    else if (a == "--boards") boards = std::strtol(value(), nullptr, 10);
    else if (a == "--seed") seed = std::strtoull(value(), nullptr, 10);
    else if (a == "--text-bytes") text_bytes = std::strtol(value(), nullptr, 10);
    else if (a == "--reach-last-block") reach_last_block = true;
    else if (a.size() > 1 && a[0] == '-') usage();
    else rest.push_back(argv[i]);
  }
  Output out;
  if (generate) {
    if (rest.size() != 1) usage();
    out.dir = rest[0];
    make_directories(out.dir);
    write_generated(out, dos_root, messages, boards, seed, text_bytes, reach_last_block);
    return 0;
  }
  if (rest.size() != 2) usage();
  Base base;
  read_description(rest[0], base);
  out.dir = rest[1];
  out.lower_case = base.lower_case;
  out.omitted = base.omitted;
  make_directories(out.dir);
  write_described(base, out, dos_root);
  return 0;
}
