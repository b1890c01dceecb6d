#include "formats/message_id.h"

// libcrypto's own SHA-256 functions, without the EVP layer: they were marked
// deprecated in OpenSSL 3.0 but are there through 3.x. Through EVP each hash went
// through the provider's dispatch, and the library's start-up read its configuration
// and loaded its providers: the mailbox of a full base took 8 % longer to export.
#define OPENSSL_API_COMPAT 10101
#include <openssl/sha.h>

#include <climits>
#include <cstring>

#include "formats/decimal.h"

namespace cvx {
namespace {

// The fields and their NULs, gathered before they go to the digest in one update
// (a record's fields always fit; longer texts go on their own).
struct DigestInput {
  SHA256_CTX context;
  char bytes[512];
  std::size_t used = 0;

  DigestInput() { SHA256_Init(&context); }
  void flush() {
    SHA256_Update(&context, bytes, used);
    used = 0;
  }
  void add(const char* text, std::size_t n) {
    if (n + 1 > sizeof bytes - used) {
      flush();
      if (n + 1 > sizeof bytes) {
        SHA256_Update(&context, text, n);
        n = 0;
      }
    }
    std::memcpy(bytes + used, text, n);
    used += n;
    bytes[used++] = '\0';
  }
};

// A table grows four times over, so that a whole base's stems move a third as often
// as they are taken.
constexpr std::size_t first_slots = 1024;
constexpr std::size_t growth = 4;

// The highest copy given of the stem, 0 for none yet, made room for.
unsigned& highest_copy(MessageIdCopies* copies, uint64_t stem) {
  if (stem == 0) return copies->zero_highest;
  // At most half full, so that a search ends soon.
  if (2 * (copies->used + 1) > copies->stems.size()) {
    std::size_t size = copies->stems.empty() ? first_slots : growth * copies->stems.size();
    std::vector<uint64_t> stems(size, 0);
    std::vector<unsigned> highest(size, 0);
    std::size_t mask = size - 1;
    for (std::size_t old = 0; old < copies->stems.size(); ++old) {
      if (copies->stems[old] == 0) continue;
      std::size_t at = copies->stems[old] & mask;
      while (stems[at] != 0) at = (at + 1) & mask;
      stems[at] = copies->stems[old];
      highest[at] = copies->highest[old];
    }
    copies->stems.swap(stems);
    copies->highest.swap(highest);
  }
  std::size_t mask = copies->stems.size() - 1;
  std::size_t at = stem & mask;
  while (copies->stems[at] != stem && copies->stems[at] != 0) at = (at + 1) & mask;
  if (copies->stems[at] == 0) {
    copies->stems[at] = stem;
    ++copies->used;
  }
  return copies->highest[at];
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

MessageIdStem message_id_stem(const MessageIdFields& f) {
  DigestInput input;
  char board[24];
  input.add(board, static_cast<std::size_t>(put_decimal(board, f.board_number) - board));
  for (const StoredText& text : {f.date_text, f.time_text, f.from_name, f.to_name, f.subject}) {
    input.add(text.chars, text.length);
  }
  input.flush();
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256_Final(digest, &input.context);
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | digest[i];
  return {value};
}

char* put_message_id_stem(char* at, MessageIdStem stem) {
  // Two digits a byte, from the stem's first byte on.
  static const struct HexPairs {
    char pair[256][2];
    HexPairs() : pair() {
      static const char hex[] = "0123456789abcdef";
      for (int b = 0; b < 256; ++b) {
        pair[b][0] = hex[b >> 4];
        pair[b][1] = hex[b & 15];
      }
    }
  } hex_pairs;
  for (int shift = 56; shift >= 0; shift -= 8) {
    std::memcpy(at, hex_pairs.pair[(stem.value >> shift) & 0xff], 2);
    at += 2;
  }
  return at;
}

char* put_message_id(char* at, MessageIdStem stem, unsigned copy, const std::string& domain) {
  *at++ = '<';
  at = put_message_id_stem(at, stem);
  if (copy > 1) {
    *at++ = '.';
    at = put_decimal(at, static_cast<long>(copy));
  }
  *at++ = '@';
  std::memcpy(at, domain.data(), domain.size());
  at += domain.size();
  *at++ = '>';
  return at;
}

void append_message_id(std::string* out, MessageIdStem stem, unsigned copy, const std::string& domain) {
  std::size_t start = out->size();
  out->resize(start + message_id_room(domain));
  char* end = put_message_id(out->data() + start, stem, copy, domain);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

int read_message_id_local_part(const char* text, std::size_t n, MessageIdStem* stem, unsigned* copy) {
  if (n < message_id_stem_digits) return -1;
  uint64_t value = 0;
  for (std::size_t i = 0; i < message_id_stem_digits; ++i) {
    int digit = hex_value(text[i]);
    if (digit < 0) return -1;
    value = value << 4 | static_cast<unsigned>(digit);
  }
  unsigned suffix = 1;
  if (n > message_id_stem_digits) {
    const char* at = text + message_id_stem_digits;
    const char* end = text + n;
    // A suffix is 2 or more: ".1" and ".02" are never written.
    if (*at++ != '.' || at == end || *at < '1' || *at > '9') return -1;
    unsigned long number = 0;
    for (; at < end; ++at) {
      if (*at < '0' || *at > '9') return -1;
      number = number * 10 + static_cast<unsigned>(*at - '0');
      if (number > UINT_MAX) return -1;
    }
    if (number < 2) return -1;
    suffix = static_cast<unsigned>(number);
  }
  stem->value = value;
  *copy = suffix;
  return 0;
}

int read_message_id(const char* text, std::size_t n, MessageIdParts* parts) {
  if (n < 4 || text[0] != '<' || text[n - 1] != '>') return -1;
  const char* at = static_cast<const char*>(std::memchr(text, '@', n));
  if (!at) return -1;
  auto local = static_cast<std::size_t>(at - text - 1);
  std::size_t domain = n - 2 - local - 1;
  if (domain == 0 || std::memchr(at + 1, '@', domain)) return -1;
  if (read_message_id_local_part(text + 1, local, &parts->stem, &parts->copy) != 0) return -1;
  parts->domain = at + 1;
  parts->domain_length = domain;
  return 0;
}

// A new file starts small again: one file per board holds few messages each.
void forget_message_id_copies(MessageIdCopies* copies) { *copies = MessageIdCopies(); }

void reserve_message_id_copies(MessageIdCopies* copies, std::size_t stems) {
  if (copies->used != 0) return;
  std::size_t size = first_slots;
  while (size < 2 * (stems + 1)) size *= 2;
  if (size <= copies->stems.size()) return;
  copies->stems.assign(size, 0);
  copies->highest.assign(size, 0);
}

unsigned take_message_id_copy(MessageIdCopies* copies, MessageIdStem stem) {
  unsigned& highest = highest_copy(copies, stem.value);
  if (highest < UINT_MAX) ++highest;
  return highest;
}

}  // namespace cvx
