/*
 * Hashes a body's gathered text and keeps the 128 bits in xxHash's canonical byte order, so that
 * digests compare byte for byte on any machine.
 */
#include "formats/body_digest.h"

#include <xxhash.h>

namespace cvx {

BodyDigest digest_of_body_text(const char* text, std::size_t n) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits(text, n));
  BodyDigest digest;
  static_assert(sizeof canonical.digest == sizeof digest.bytes);
  std::memcpy(digest.bytes, canonical.digest, sizeof digest.bytes);
  return digest;
}

BodyDigest BodyDigester::digest() const { return digest_of_body_text(text.data(), text.size()); }

}  // namespace cvx
