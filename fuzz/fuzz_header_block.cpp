// A message's header block from a header record and a board record drawn from the
// input (187 bytes, 128 bytes, then position and count as 16-bit little-endian
// numbers; missing bytes are zeros). The block must be byte for byte what the printf
// formats give for the fields read straight from those bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "export/message_writer.h"
#include "export/records.h"
#include "fuzz_support.h"
#include "platform/dos_file.h"
#include "platform/headless_host.h"

namespace {

using cvx::fuzz::fail;

constexpr std::size_t input_bytes = cvx::msg_header_bytes + cvx::board_record_bytes + 4;

unsigned u16(const uint8_t* p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }

// "%-.*s" of a length-prefixed field: the count, cut at the capacity; printf itself
// stops at a NUL.
void append_field(std::string* text, const char* format, const uint8_t* field, int capacity) {
  int count = field[0] < capacity ? field[0] : capacity;
  char chars[130] = {};
  std::memcpy(chars, field + 1, static_cast<std::size_t>(capacity));
  char line[256];
  std::snprintf(line, sizeof line, format, count, chars);
  *text += line;
}

std::string reference_block(const uint8_t* h, const uint8_t* board, unsigned position, unsigned count) {
  std::string text(79, static_cast<char>(0xCD));
  text += "\n";
  char line[512];
  int number = static_cast<int16_t>(u16(h));
  int name_count = board[0] < 127 ? board[0] : 127;
  char name[128] = {};
  std::memcpy(name, board + 1, 127);
  std::snprintf(line, sizeof line, "Message : #%d - %-.*s (%d of %d) \n", number, name_count, name,
                static_cast<int>(position), static_cast<int>(count));
  text += line;
  // The date, then the time, on one line.
  int date_count = h[33] < 8 ? h[33] : 8, time_count = h[27] < 5 ? h[27] : 5;
  char date[9] = {}, time[6] = {};
  std::memcpy(date, h + 34, 8);
  std::memcpy(time, h + 28, 5);
  std::snprintf(line, sizeof line, "   Date : %-.*s %-.*s\n", date_count, date, time_count, time);
  text += line;
  append_field(&text, "   From : %-.*s\n", h + 78, 35);
  append_field(&text, "     To : %-.*s\n", h + 42, 35);
  append_field(&text, "Subject : %-.*s\n", h + 114, 72);
  unsigned prev = u16(h + 2), next = u16(h + 4);
  if (prev != 0 || next != 0) {
    text += "Replies : ";
    if (prev != 0) {
      std::snprintf(line, sizeof line, "#%u <-", prev);
      text += line;
    }
    if (next != 0) {
      std::snprintf(line, sizeof line, "-> #%u", next);
      text += line;
    }
    text += "\n";
  }
  text += std::string(79, static_cast<char>(0xC4)) + "\n";
  return cvx::fuzz::with_cr_lf(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  uint8_t bytes[input_bytes] = {};
  std::memcpy(bytes, data, size < input_bytes ? size : input_bytes);
  const uint8_t* h = bytes;
  const uint8_t* b = bytes + cvx::msg_header_bytes;
  unsigned position = u16(b + cvx::board_record_bytes), count = u16(b + cvx::board_record_bytes + 2);

  cvx::headless_reset();
  cvx::MsgHeader header;
  cvx::BoardRecord board;
  cvx::decode_header(h, &header);
  cvx::decode_board_record(b, &board);
  std::string path = cvx::fuzz::sandbox() + "/HEADER.TXT";
  cvx::OutFile* out = cvx::out_create(path.c_str());
  if (!out) fail("cannot create the header file");
  cvx::write_header_block(out, header, board, position, count);
  if (cvx::out_close(out) != 0) fail("the header file could not be written");
  if (cvx::fuzz::read_bytes(path) != reference_block(h, b, position, count)) {
    fail("the header block is not what the formats give");
  }
  return 0;
}
