// A message's header block from a header record and a board record drawn from the
// input (187 bytes, 128 bytes, then position and count as 16-bit little-endian
// numbers; missing bytes are zeros). The block must be byte for byte what the printf
// formats give for the fields read straight from those bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "export/message_source.h"
#include "files/out_file.h"
#include "formats/text_writer.h"
#include "fuzz_support.h"
#include "platform/headless_host.h"
#include "records/records.h"
#include "support/crlf.h"

namespace {

using cvx::fuzz::fail;

// The two records and the two numbers take 187 + 128 + 4 = 319 bytes.
constexpr std::size_t input_bytes = cvx::msg_header_bytes + cvx::board_record_bytes + 4;

// Low byte first: the bytes 0x34 0x12 give 0x1234, and the result stays within 0 to 65535.
unsigned u16(const uint8_t* p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }

// "%-.*s" of a length-prefixed field: the count, cut at the capacity; printf itself
// stops at a NUL.
void append_field(std::string* text, const char* format, const uint8_t* record, cvx::TextField field) {
  const uint8_t* at = record + field.at;
  // A count byte above the capacity is cut to it: with a capacity of 35, say, 200 gives 35 and 10
  // stays 10.
  int count = at[0] < field.capacity ? at[0] : field.capacity;
  // The whole capacity is copied whatever the count says, so the array must have room for it: a
  // capacity of up to 129 still leaves a NUL after the text.
  char chars[130] = {};
  std::memcpy(chars, at + 1, static_cast<std::size_t>(field.capacity));
  char line[256];
  std::snprintf(line, sizeof line, format, count, chars);
  *text += line;
}

std::string reference_block(const uint8_t* h, const uint8_t* board, unsigned position, unsigned count) {
  std::string text(79, static_cast<char>(0xCD));
  text += "\n";
  char line[512];
  namespace layout = cvx::msg_header_layout;
  // The message number is signed, so 0xFFFF prints as #-1; the reply numbers below stay unsigned,
  // and the same bytes print as #65535.
  int number = static_cast<int16_t>(u16(h + layout::number_at));
  constexpr cvx::TextField name_field = cvx::board_layout::name;
  int name_count = board[name_field.at] < name_field.capacity ? board[name_field.at] : name_field.capacity;
  char name[name_field.capacity + 1] = {};
  std::memcpy(name, board + name_field.at + 1, name_field.capacity);
  std::snprintf(line, sizeof line, "Message : #%d - %-.*s (%d of %d) \n", number, name_count, name,
                static_cast<int>(position), static_cast<int>(count));
  text += line;
  // The date, then the time, on one line.
  constexpr cvx::TextField date_field = layout::date_text, time_field = layout::time_text;
  // append_field takes one field per format, so this line of two fields does its own cut and copy.
  int date_count = h[date_field.at] < date_field.capacity ? h[date_field.at] : date_field.capacity;
  int time_count = h[time_field.at] < time_field.capacity ? h[time_field.at] : time_field.capacity;
  char date[date_field.capacity + 1] = {}, time[time_field.capacity + 1] = {};
  std::memcpy(date, h + date_field.at + 1, date_field.capacity);
  std::memcpy(time, h + time_field.at + 1, time_field.capacity);
  std::snprintf(line, sizeof line, "   Date : %-.*s %-.*s\n", date_count, date, time_count, time);
  text += line;
  append_field(&text, "   From : %-.*s\n", h, layout::from_name);
  append_field(&text, "     To : %-.*s\n", h, layout::to_name);
  append_field(&text, "Subject : %-.*s\n", h, layout::subject);
  unsigned prev = u16(h + layout::prev_reply_at), next = u16(h + layout::next_reply_at);
  // Zero means no reply on that side, and two zeros drop the whole line. Replies 12 and 34 give
  // "#12 <--> #34"; with only the second the text is "-> #34".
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
  // Converted once at the end, so a line feed inside a field is treated like those that end the
  // lines.
  return cvx::test::crlf(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  uint8_t bytes[input_bytes] = {};
  std::memcpy(bytes, data, size < input_bytes ? size : input_bytes);
  const uint8_t* h = bytes;
  const uint8_t* b = bytes + cvx::msg_header_bytes;
  // The numbers follow the board record, at offsets 315 and 317.
  unsigned position = u16(b + cvx::board_record_bytes), count = u16(b + cvx::board_record_bytes + 2);

  cvx::headless_reset();
  cvx::MsgHeader header;
  cvx::BoardRecord board;
  cvx::decode_header(h, &header);
  cvx::decode_board_record(b, &board);
  std::string path = cvx::fuzz::sandbox() + "/HEADER.TXT";
  cvx::OutFile* out = cvx::out_create(path.c_str());
  if (!out) fail("cannot create the header file");
  cvx::TextWriter writer;
  writer.start_file(out);
  writer.begin_message(cvx::cut_to_text({&header, &board, 1, position, count}));
  // Closed before the comparison, so that buffered bytes are in the file when it is read back.
  if (cvx::out_close(out) != 0) fail("the header file could not be written");
  // Lengths count too, so a block cut short or run on fails; an unreadable file gives "<missing>",
  // which cannot match either.
  if (cvx::fuzz::read_bytes(path) != reference_block(h, b, position, count)) {
    fail("the header block is not what the formats give");
  }
  return 0;
}
