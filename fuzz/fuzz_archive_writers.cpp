// One message through the mbox and JSON Lines writers as the export delivers it, its
// header record and board record from the input (187 bytes, 128 bytes; missing bytes
// are zeros), then a flags byte (bit 0: kludges kept) and text blocks, each a length
// byte and that many bytes, which become the base's text file. The mailbox must be
// valid UTF-8, its header lines fields or their continuations, no body line an
// unquoted "From " line, its List-Id's phrase at most 255 characters; the JSON Lines
// output one line of valid UTF-8 that a strict JSON parser takes as an object with
// the keys in order, and the mailbox's Message-ID.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "export/message_source.h"
#include "files/in_file.h"
#include "files/out_file.h"
#include "formats/jsonl_writer.h"
#include "formats/mbox_writer.h"
#include "fuzz_support.h"
#include "platform/cp437.h"
#include "platform/headless_host.h"
#include "records/record_encoders.h"
#include "records/records.h"
#include "shell/message_base.h"

namespace {

using cvx::fuzz::fail;

// The input starts with the header record, the board record follows it, and the flags byte is the
// first byte after both.
constexpr std::size_t record_bytes = cvx::msg_header_bytes + cvx::board_record_bytes;

// Steps through the text one character at a time: next_utf8_char moves the pointer itself, and a
// negative result means malformed bytes.
bool valid_utf8(const std::string& text) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end) {
    if (cvx::next_utf8_char(&at, end) < 0) return false;
  }
  return true;
}

// A strict reader of one JSON value (RFC 8259), just enough to say whether it is one.
struct Json {
  explicit Json(const std::string& text) : s(text) {}
  // Held by reference, so the text must outlive the reader.
  const std::string& s;
  std::size_t at = 0;
  std::string keys;  // the top object's keys, comma-separated

  void space() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  // A remainder shorter than the word compares unequal, so a cut-off "nul" is refused without
  // reading past the end.
  bool literal(const char* word) {
    std::size_t n = std::strlen(word);
    if (s.compare(at, n, word) != 0) return false;
    at += n;
    return true;
  }
  // Escapes are checked but not copied into text: a key written as "a\nb" is collected as "ab".
  // Bytes from 0x80 up pass unchecked, because check_jsonl has tested the UTF-8 before.
  bool string(std::string* text = nullptr) {
    if (at >= s.size() || s[at] != '"') return false;
    for (++at; at < s.size(); ++at) {
      auto c = static_cast<unsigned char>(s[at]);
      if (c == '"') {
        ++at;
        return true;
      }
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++at >= s.size()) return false;
        char e = s[at];
        if (e == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (++at >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[at]))) return false;
          }
        } else if (!std::strchr("\"\\/bfnrt", e) || e == 0) {
          // A zero byte needs its own test, since strchr would find it as the terminator of the
          // list.
          return false;
        }
        continue;
      }
      if (text) *text += static_cast<char>(c);
    }
    return false;
  }
  // Takes integers only: "0" and "-7" pass and "012" is refused. For "1.5" it stops at the point,
  // and the caller then fails because neither a comma nor a closing bracket follows.
  bool number() {
    std::size_t start = at;
    if (at < s.size() && s[at] == '-') ++at;
    if (at >= s.size() || !std::isdigit(static_cast<unsigned char>(s[at]))) return false;
    if (s[at] == '0' && at + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[at + 1]))) return false;
    while (at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) ++at;
    return at > start;
  }
  // The space skipped after the value lets members look straight at the next comma or bracket, and
  // lets the line's final newline count as consumed at the top. The depth limit bounds the
  // recursion with members.
  bool value(int depth) {
    space();
    if (at >= s.size() || depth > 4) return false;
    char c = s[at];
    bool ok;
    if (c == '{') ok = members('}', depth, true);
    else if (c == '[') ok = members(']', depth, false);
    else if (c == '"') ok = string();
    else if (c == 'n') ok = literal("null");
    else if (c == 't') ok = literal("true");
    else if (c == 'f') ok = literal("false");
    else ok = number();
    space();
    return ok;
  }
  // Entered with at on the opening bracket. A comma must be followed by another member, so
  // {"a":1,} fails: after the comma a key is required and "}" is found.
  bool members(char close, int depth, bool object) {
    ++at;
    space();
    if (at < s.size() && s[at] == close) {
      ++at;
      return true;
    }
    for (;;) {
      if (object) {
        space();
        std::string key;
        if (!string(&key)) return false;
        // Only the outermost object has depth 0, so keys of nested objects stay out of the list.
        if (depth == 0) keys += (keys.empty() ? "" : ",") + key;
        space();
        if (at >= s.size() || s[at++] != ':') return false;
      }
      if (!value(depth + 1)) return false;
      if (at >= s.size()) return false;
      if (s[at] == close) {
        ++at;
        return true;
      }
      if (s[at++] != ',') return false;
    }
  }
};

// A header field's value of a one-message mailbox, unfolded; "" when it has none.
std::string field_value(const std::string& box, const std::string& name) {
  // The leading newline ties the name to the start of a line, so the same words inside another
  // field's value do not match.
  std::size_t at = box.find("\n" + name + ": ");
  // A match beyond the first empty line belongs to the body. Without an empty line the second find
  // gives npos, which no position exceeds.
  if (at == std::string::npos || at > box.find("\n\n")) return "";
  // Skips the newline, the name, the colon and the space: 10 characters for "List-Id".
  at += name.size() + 3;
  std::string value;
  for (std::size_t end; (end = box.find('\n', at)) != std::string::npos; at = end + 1) {
    value += box.substr(at, end - at);
    // A continuation line starts with a space, which stays in the value while the newline is
    // dropped: "a\n b" becomes "a b". After the last newline the index equals the size, where a
    // string reads as zero.
    if (box[end + 1] != ' ') break;
  }
  return value;
}

void check_mbox(const std::string& box) {
  if (!valid_utf8(box)) fail("the mailbox is not valid UTF-8");
  std::string list_id = field_value(box, "List-Id");
  // Must agree with the board number and the host name that the entry point gives to the message
  // and the writer.
  const std::string id = "<board-7.fuzz.invalid>";
  if (list_id.size() < id.size() || list_id.compare(list_id.size() - id.size(), id.size(), id) != 0)
    fail("no List-Id of the board");
  // The 1 is the space between phrase and id, so with the 22 characters of this id the limit is
  // 278.
  if (list_id.size() > id.size() + 1 + 255) fail("a List-Id phrase longer than 255 characters");
  if (box.compare(0, 5, "From ") != 0) fail("the mailbox does not start with a From line");
  // The loop below relies on this ending: with a newline as the last character, each find of a
  // line end succeeds.
  if (box.size() < 2 || box.compare(box.size() - 2, 2, "\n\n") != 0) fail("the message does not end in an empty line");
  std::size_t at = box.find('\n') + 1;
  bool in_header = true;
  while (at < box.size()) {
    std::size_t end = box.find('\n', at);
    std::string line = box.substr(at, end - at);
    at = end + 1;
    if (in_header) {
      if (line.empty()) {
        in_header = false;
        continue;
      }
      // An empty line was handled above, so line[0] and back() exist. A field without a value
      // passes by its final colon.
      if (line[0] != ' ' && line.find(": ") == std::string::npos && line.back() != ':')
        fail("a header line that is no field");
      if (line.find('\r') != std::string::npos || line.find('\t') != std::string::npos)
        fail("a control byte in a field");
      for (unsigned char c : line) {
        if (c < 0x20 || c >= 0x7f) fail("a header line that is not ASCII");
      }
      continue;
    }
    std::size_t quotes = 0;
    while (quotes < line.size() && line[quotes] == '>') ++quotes;
    if (quotes == 0 && line.compare(0, 5, "From ") == 0) fail("an unquoted From line in the body");
  }
  if (in_header) fail("a mailbox message without a body");
}

void check_jsonl(const std::string& text, const std::string& message_id) {
  // The first newline must also be the last character, which rules out a second line.
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) fail("not one line of JSON");
  if (!valid_utf8(text)) fail("the JSON line is not valid UTF-8");
  Json json(text);
  // value stops after one complete value, so comparing the position with the size catches anything
  // trailing it.
  if (text[0] != '{' || !json.value(0) || json.at != text.size()) fail("the line is not one JSON value");
  if (json.keys !=
      "board,board_name,number,position,count,date,time,datetime,from,to,subject,reply_to,"
      "next_reply,text,kludges,message_id,in_reply_to,references") {
    fail("the keys are not those of a message, in their order");
  }
  // Searching the raw line is enough: quotes inside a JSON string are escaped, so message text
  // cannot imitate this key.
  if (text.find(",\"message_id\":\"" + message_id + "\",") == std::string::npos) fail("not the mailbox's Message-ID");
}

// The input's text blocks as the base's MSGTXT.BBS, opened as the export opens it;
// how many there are.
uint16_t open_text_file(const uint8_t* blocks, std::size_t size) {
  std::string file;
  uint16_t count = 0;
  for (std::size_t at = 0; at < size && count < UINT16_MAX; ++count) {
    std::size_t length = blocks[at++];
    // A length byte larger than what is left is clipped: 200 with 5 bytes remaining makes a block
    // of 5. A zero length still makes a block and counts.
    if (length > size - at) length = size - at;
    file.resize(file.size() + cvx::msg_text_block_bytes, '\0');
    cvx::encode_text_block({reinterpret_cast<const char*>(blocks + at), length},
                           reinterpret_cast<uint8_t*>(file.data() + file.size() - cvx::msg_text_block_bytes));
    at += length;
  }
  std::string path = cvx::fuzz::sandbox() + "/MSGTXT.BBS";
  if (!cvx::fuzz::write_bytes(path, file.data(), file.size())) fail("cannot write the text file");
  cvx::message_base().text_file = cvx::in_open(path.c_str());
  if (!cvx::message_base().text_file) fail("cannot open the text file");
  return count;
}

// The message handed to the writer as the export hands it, its text read from the
// base's text file.
template <class Writer>
std::string write_one(Writer* writer, const cvx::SourceMessage& message, bool include_kludges, const char* name) {
  std::string path = cvx::fuzz::sandbox() + "/" + name;
  cvx::OutFile* out = cvx::out_create(path.c_str());
  if (!out) fail("cannot create the archive file");
  writer->start_file(out);
  if (cvx::deliver_to<Writer>(writer, message, include_kludges) != 0) fail("the text file could not be read");
  // Closed before it is read back by its path, so the checks see the finished file.
  if (cvx::out_close(out) != 0) fail("the archive file could not be written");
  return cvx::fuzz::read_bytes(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The fuzzer calls this function many times in one process, so each input starts from a reset
  // host.
  cvx::headless_reset();
  uint8_t records[record_bytes] = {};
  std::memcpy(records, data, size < record_bytes ? size : record_bytes);
  cvx::MsgHeader header;
  cvx::BoardRecord board;
  cvx::decode_header(records, &header);
  cvx::decode_board_record(records + cvx::msg_header_bytes, &board);
  // With 400 bytes and records of 187 and 128, rest is 85: one flags byte and 84 bytes of blocks.
  // When rest is 0, tail is not read.
  std::size_t rest = size > record_bytes ? size - record_bytes : 0;
  const uint8_t* tail = data + record_bytes;
  bool include_kludges = rest > 0 && (tail[0] & 1);
  const uint8_t* blocks = rest > 0 ? tail + 1 : tail;
  std::size_t block_bytes = rest > 0 ? rest - 1 : 0;
  // Replaces the decoded block fields, which could be anything, so that the header describes
  // exactly the text file just written.
  header.first_block = 0;
  header.block_count = open_text_file(blocks, block_bytes);

  // A header with no previous reply passes a count of 0, so neither stem is used. The message
  // points to this array, the header and the board, which must live until both writers are done.
  const cvx::MessageIdStem ancestors[] = {{0x0123456789abcdefu}, {header.prev_reply}};
  cvx::SourceMessage message{&header,   &board,
                             7,         1,
                             1,         cvx::message_id_stem(cvx::id_fields_of(header, 7)),
                             ancestors, header.prev_reply != 0 ? 2 : 0};
  cvx::MboxWriter mbox("fuzz.invalid");
  std::string box = write_one(&mbox, message, include_kludges, "ONE.MBOX");
  check_mbox(box);
  cvx::JsonlWriter jsonl("fuzz.invalid");
  // The mailbox is written first because its Message-ID is what the JSON line is compared with.
  check_jsonl(write_one(&jsonl, message, include_kludges, "ONE.JSONL"), field_value(box, "Message-ID"));
  cvx::in_close(cvx::message_base().text_file);
  // The message base outlives this call, so the closed file must not stay in it.
  cvx::message_base().text_file = nullptr;
  return 0;
}
