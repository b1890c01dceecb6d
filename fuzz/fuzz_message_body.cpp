// Message text through the body writer: the first byte's bit 0 is the kludge flag,
// then text blocks, each a length byte and that many bytes (fewer when the input
// ends). What reaches the file must be lines of at most 80 characters, each ending in
// CR LF, holding none of the bytes the writer drops, in the order the text gave them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "export/message_writer.h"
#include "fuzz_support.h"
#include "platform/dos_file.h"
#include "platform/headless_host.h"

namespace {

using cvx::fuzz::fail;

bool never_written(uint8_t b) { return b == 0 || b == 1 || b == 10 || b == 13 || b == 27 || b == 141; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  cvx::headless_reset();
  bool include_kludges = data[0] & 1;
  std::string path = cvx::fuzz::sandbox() + "/BODY.TXT";
  cvx::OutFile* out = cvx::out_create(path.c_str());
  if (!out) fail("cannot create the body file");
  cvx::BodyState state;
  cvx::reset_body(&state);
  std::string text;  // every text byte, in order
  std::size_t at = 1;
  while (at < size) {
    std::size_t length = data[at++];
    if (length > size - at) length = size - at;
    cvx::write_body_bytes(out, &state, data + at, static_cast<int>(length), include_kludges);
    text.append(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if (state.line_length >= cvx::body_line_limit) fail("the pending line holds 80 characters or more");
  }
  cvx::finish_body(out, &state);
  if (cvx::out_close(out) != 0) fail("the body file could not be written");

  std::string body = cvx::fuzz::read_bytes(path);
  if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0) fail("the body does not end with a line end");
  std::size_t line_start = 0, in_text = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    auto b = static_cast<uint8_t>(body[i]);
    if (b == 13) {
      if (i + 1 >= body.size() || body[i + 1] != '\n') fail("a carriage return without its line feed");
      if (i - line_start > static_cast<std::size_t>(cvx::body_line_limit)) fail("a body line longer than 80");
      line_start = i + 2;
      ++i;
      continue;
    }
    if (never_written(b)) fail("a byte the writer drops reached the file");
    while (in_text < text.size() && static_cast<uint8_t>(text[in_text]) != b) ++in_text;
    if (in_text == text.size()) fail("a byte reached the file out of the text's order");
    ++in_text;
  }
  return 0;
}
