/*
 * Recovers stems and suffixes from Message-IDs and maildir file names, and body digests from
 * message files. A body is streamed line by line, turned from UTF-8 into code page 437 and
 * gathered whole before it is digested. The readers that return bool write their stem, suffix or
 * digest only on success.
 */
#include "formats/archive_reading.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/line_reader.h"
#include "formats/message_id.h"
#include "platform/cp437.h"

namespace cvx {
namespace {

constexpr char maildir_tail[] = ".cvx";
constexpr std::size_t maildir_tail_length = sizeof maildir_tail - 1;

}  // namespace

bool lines_ended_early(int got, const LineReader& reader, ArchiveReading* reading) {
  if (got == line_too_long) {
    reading->verdict = ArchiveVerdict::not_archive;
    reading->why = "it has a line longer than any CVX writes";
    return true;
  }
  if (got == line_read_failed) {
    reading->verdict = ArchiveVerdict::read_failed;
    reading->error = reader.error;
    return true;
  }
  return false;
}

bool read_archived_id(const char* text, std::size_t n, uint64_t* stem, uint32_t* suffix) {
  MessageIdParts parts;
  if (read_message_id(text, n, &parts) != 0) return false;
  *stem = parts.stem.value;
  *suffix = parts.copy;
  return true;
}

bool read_maildir_name(const char* name, uint64_t* stem, uint32_t* suffix) {
  const char* colon = std::strchr(name, ':');
  const char* end = colon ? colon : name + std::strlen(name);
  if (static_cast<std::size_t>(end - name) < maildir_tail_length ||
      std::memcmp(end - maildir_tail_length, maildir_tail, maildir_tail_length) != 0) {
    return false;
  }
  MessageIdStem read;
  unsigned copy;
  // For "X.2.cvx:2,S" the end is the colon at 7; less the tail's 4 that leaves 3 characters,
  // "X.2", to be read as the ID part.
  if (read_message_id_local_part(name, static_cast<std::size_t>(end - maildir_tail_length - name), &read, &copy) != 0) {
    return false;
  }
  *stem = read.value;
  *suffix = copy;
  return true;
}

std::string maildir_name_for(const char* id_local_part, std::size_t n) {
  return std::string(id_local_part, n) + maildir_tail;
}

void append_cp437_of_utf8(std::string* out, const char* text, std::size_t n) {
  const char* at = text;
  const char* end = text + n;
  while (at < end) {
    const char* run = at;
#if defined(__SSE2__)
    while (end - at >= 16) {
      // One bit per byte, set where the top bit is: the lowest set bit is the offset of the first
      // non-ASCII byte. Fewer than 16 remaining bytes go to the loop below, so no load passes the
      // end.
      int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
      if (high != 0) {
        at += __builtin_ctz(static_cast<unsigned>(high));
        break;
      }
      at += 16;
    }
#endif
    while (at < end && static_cast<unsigned char>(*at) < 0x80) ++at;
    out->append(run, static_cast<std::size_t>(at - run));
    if (at == end) break;
    int32_t c = next_utf8_char(&at, end);
    int byte = c < 0 ? -1 : cp437_upper_byte_for(static_cast<char32_t>(c));
    // Steps over a byte that starts no valid character, so that the loop moves on; it comes out as
    // "?".
    if (c < 0) ++at;
    out->push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
}

bool digest_mail_file_body(int fd, BodyDigest* digest) {
  LineReader reader;
  start_line_reader(&reader, fd);
  BodyDigester body;
  bool in_body = false;
  const char* text;
  std::size_t n;
  bool ended;
  int got;
  while ((got = next_line(&reader, &text, &n, &ended)) == line_read) {
    if (!in_body) {
      // The first empty line ends the header and is not part of the body; later empty lines are.
      // Without one, the digest is that of an empty body.
      in_body = n == 0;
      continue;
    }
    append_cp437_of_utf8(&body.text, text, n);
    body.text.push_back('\n');
  }
  if (got == line_read_failed || got == line_too_long) return false;
  *digest = body.digest();
  return true;
}

}  // namespace cvx
