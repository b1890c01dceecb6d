// Message text through the body rules into the text writer, block by block as the
// export hands it on: the first byte's bit 0 is the kludge flag and bit 1 gives each
// block room to be read past its end (as the export's gathered text has), then text
// blocks, each a length byte and that many bytes (fewer when the input ends). What reaches
// the file must be lines of at most 80 characters, each ending in CR LF, and exactly
// what the byte rules give when followed one byte at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/out_file.h"
#include "formats/message_body_rules.h"
#include "formats/text_writer.h"
#include "fuzz_support.h"
#include "platform/headless_host.h"
#include "support/body_reference.h"
#include "support/crlf.h"

using cvx::fuzz::fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  cvx::headless_reset();
  bool include_kludges = data[0] & 1;
  bool read_past = data[0] & 2;
  std::string path = cvx::fuzz::sandbox() + "/BODY.TXT";
  cvx::OutFile* out = cvx::out_create(path.c_str());
  if (!out) fail("cannot create the body file");
  cvx::TextWriter writer;
  writer.start_file(out);
  cvx::BodyState state;
  cvx::reset_body(&state);
  cvx::test::BodyReference reference;
  reference.include_kludges = include_kludges;
  std::size_t at = 1;
  while (at < size) {
    std::size_t length = data[at++];
    if (length > size - at) length = size - at;
    if (read_past) {
      // What follows the block is the input's next bytes, never to be taken for text.
      std::size_t readable = length + cvx::body_line_limit;
      std::vector<uint8_t> padded(data + at, data + at + std::min(readable, size - at));
      padded.resize(readable, 'x');
      cvx::body_rules::decode_body(&state, padded.data(), static_cast<int>(length), padded.size(), include_kludges,
                                   &writer);
    } else {
      cvx::body_rules::decode_body(&state, data + at, static_cast<int>(length), include_kludges, &writer);
    }
    for (std::size_t i = 0; i < length; ++i) reference.byte(data[at + i]);
    at += length;
    if (state.line_length >= cvx::body_line_limit) fail("the pending line holds 80 characters or more");
  }
  cvx::body_rules::finish_body_lines(&state, &writer);
  writer.end_message(true);
  reference.finish();
  if (cvx::out_close(out) != 0) fail("the body file could not be written");

  std::string body = cvx::fuzz::read_bytes(path);
  std::size_t line_start = 0;
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    if (body[i] == '\r' && body[i + 1] == '\n') {
      if (i - line_start > static_cast<std::size_t>(cvx::body_line_limit)) fail("a body line longer than 80");
      line_start = i + 2;
    }
  }
  if (body != cvx::test::crlf(reference.out)) fail("the body is not what the byte rules give");
  return 0;
}
