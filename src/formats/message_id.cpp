#include "formats/message_id.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>

#include "formats/decimal.h"
#include "platform/out_of_memory.h"

namespace cvx {
namespace {

// The digest and a context fetched once: a fetch for every message would cost more
// than the hash itself. Either fails only for lack of memory.
struct Sha256 {
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
};

Sha256& sha256() {
  static Sha256 made;
  if (!made.md || !made.context) out_of_memory();
  return made;
}

// The fields and their NULs, gathered before they go to the digest in one update
// (a record's fields always fit; longer texts go on their own).
struct DigestInput {
  EVP_MD_CTX* context;
  char bytes[512];
  std::size_t used = 0;

  explicit DigestInput(EVP_MD_CTX* digest_context) : context(digest_context) {}

  void flush() {
    if (used != 0 && EVP_DigestUpdate(context, bytes, used) != 1) out_of_memory();
    used = 0;
  }
  void add(const char* text, std::size_t n) {
    if (n + 1 > sizeof bytes - used) {
      flush();
      if (n + 1 > sizeof bytes) {
        if (EVP_DigestUpdate(context, text, n) != 1) out_of_memory();
        n = 0;
      }
    }
    std::memcpy(bytes + used, text, n);
    used += n;
    bytes[used++] = '\0';
  }
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

MessageIdStem message_id_stem(const MessageIdFields& f) {
  Sha256& hash = sha256();
  if (EVP_DigestInit_ex2(hash.context, hash.md, nullptr) != 1) out_of_memory();
  DigestInput input(hash.context);
  char board[24];
  input.add(board, static_cast<std::size_t>(put_decimal(board, f.board_number) - board));
  for (const StoredText& text : {f.date_text, f.time_text, f.from_name, f.to_name, f.subject}) {
    input.add(text.chars, text.length);
  }
  input.flush();
  unsigned char digest[EVP_MAX_MD_SIZE];
  if (EVP_DigestFinal_ex(hash.context, digest, nullptr) != 1) out_of_memory();
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | digest[i];
  return {value};
}

char* put_message_id_stem(char* at, MessageIdStem stem) {
  static const char hex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) *at++ = hex[(stem.value >> shift) & 15];
  return at;
}

void append_message_id(std::string* out, MessageIdStem stem, unsigned copy, const std::string& domain) {
  char text[48];
  char* at = text;
  *at++ = '<';
  at = put_message_id_stem(at, stem);
  if (copy > 1) {
    *at++ = '.';
    at = put_decimal(at, static_cast<long>(copy));
  }
  *at++ = '@';
  out->append(text, static_cast<std::size_t>(at - text));
  *out += domain;
  *out += '>';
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

void forget_message_id_copies(MessageIdCopies* copies) { copies->highest.clear(); }

unsigned take_message_id_copy(MessageIdCopies* copies, MessageIdStem stem) {
  unsigned& highest = copies->highest[stem.value];
  if (highest < UINT_MAX) ++highest;
  return highest;
}

void note_message_id_copy(MessageIdCopies* copies, MessageIdStem stem, unsigned copy) {
  unsigned& highest = copies->highest[stem.value];
  if (copy > highest) highest = copy;
}

}  // namespace cvx
