// What an update knows of the archive it adds to: for each message there, the stem
// of its Message-ID (the hash before any ".N"), that suffix, and the digest of its
// body; nothing of its text. A message of the base is held when a message of the
// archive has its stem and its body, each archived message standing for one message
// of the base; one with a known stem and another body gets the next free suffix.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "formats/body_digest.h"

namespace cvx {

// The suffix of an ID without ".N" is 1.
struct ArchivedMessage {
  uint64_t stem = 0;
  uint32_t suffix = 1;
  uint32_t source = 0;  // where its body is, for an index that digests bodies when asked
  BodyDigest digest;
  bool digested = false;
  bool taken = false;  // it stands for a message of this run's selection
};

// Gives the digest of an archived message whose body was not read with its ID
// (a maildir's files are read only when their stem comes up); false when the body
// cannot be read, and the message then holds nothing.
using DigestSource = bool (*)(void* context, uint32_t source, BodyDigest* digest);

struct ArchiveIndex {
  std::vector<ArchivedMessage> messages;                  // by stem, then suffix, once finished
  std::unordered_map<uint64_t, uint32_t> suffixes_given;  // by this run, the highest per stem
  DigestSource digest_source = nullptr;
  void* digest_context = nullptr;
  bool finished = false;
};

void index_archived(ArchiveIndex* index, const ArchivedMessage& message);
// After the last index_archived: sorted for the look-ups.
void finish_index(ArchiveIndex* index);

// Whether the archive holds a message of this stem whose body has one of the two
// digests (without the kludge lines and with them, as a -KLUDGE export wrote it) and
// that no message of this run was held by yet; it is then taken.
bool take_held(ArchiveIndex* index, uint64_t stem, const BodyDigest& plain, const BodyDigest& with_kludges);
bool index_has_stem(const ArchiveIndex& index, uint64_t stem);
// The suffix a new message of this stem gets: one more than any the archive or this
// run gave it.
uint32_t take_next_suffix(ArchiveIndex* index, uint64_t stem);

}  // namespace cvx
