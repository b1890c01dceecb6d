// Message-IDs that name a message for good: made from stored fields that a pack (which
// renumbers the messages) and a move (which changes the host path) both keep, never
// from the message number or the base's directory.
//
// The stem is the first 16 lowercase hex digits of SHA-256 over six fields, each
// followed by one NUL byte: the board number in decimal ASCII, then the header's date,
// time, sender, recipient and subject, each its stored bytes (code page 437) up to its
// count or first NUL. For ASCII fields a shell makes the same:
//
//   printf '%s\0' 1 '03-14-94' '09:12' 'Pat Sample' 'All' 'Hello' | sha256sum | cut -c1-16
//
// The N-th message of one file with a stem (N from 2, in export order) is
// "<STEM.N@DOMAIN>", the first "<STEM@DOMAIN>"; a parent is named by "<STEM@DOMAIN>".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/stored_text.h"

namespace cvx {

// The domain of the IDs and addresses when --domain gives none: the same wherever the
// base lies, so that a copy of it exports the same bytes.
inline constexpr char default_message_domain[] = "cvx.invalid";
// The value of the X-BBS-ID-Rule field: what tells an archive made by this rule from
// one made by the earlier rule (<NUMBER@DOMAIN>, no such field).
inline constexpr int message_id_rule = 2;
inline constexpr std::size_t message_id_stem_digits = 16;

// The first eight bytes of the digest, read big-endian: its hex digits are the stem's.
struct MessageIdStem {
  uint64_t value;
  bool operator==(const MessageIdStem& other) const { return value == other.value; }
};

struct MessageIdFields {
  int board_number;
  StoredText date_text;
  StoredText time_text;
  StoredText from_name;
  StoredText to_name;
  StoredText subject;
};

MessageIdStem message_id_stem(const MessageIdFields& fields);

// The stem's 16 digits at `at`; returns their end. No terminator is written.
char* put_message_id_stem(char* at, MessageIdStem stem);
// The most an ID at this domain takes.
inline std::size_t message_id_room(const std::string& domain) { return message_id_stem_digits + 14 + domain.size(); }
// "<STEM@DOMAIN>" for copy 0 or 1, "<STEM.N@DOMAIN>" for copy N from 2, at `at`, which
// has message_id_room; returns its end.
char* put_message_id(char* at, MessageIdStem stem, unsigned copy, const std::string& domain);
void append_message_id(std::string* out, MessageIdStem stem, unsigned copy, const std::string& domain);

// An ID read back from an archive.
struct MessageIdParts {
  MessageIdStem stem;
  unsigned copy;  // 1 without a suffix
  const char* domain;
  std::size_t domain_length;
};
// "STEM" or "STEM.N" (N from 2, without leading zeros): 0, or -1 for anything else.
int read_message_id_local_part(const char* text, std::size_t n, MessageIdStem* stem, unsigned* copy);
// "<STEM[.N]@DOMAIN>" with a domain of at least one character: 0, or -1. The domain
// points into `text`.
int read_message_id(const char* text, std::size_t n, MessageIdParts* parts);

// The copies of each stem one file holds, so that no two of its messages share an ID.
// The writer of a file owns one (an update gives each message it adds its suffix
// instead, from the archive's index). A table of open addresses: a stem's own bits,
// already uniform, pick its slot.
struct MessageIdCopies {
  // Slot by slot, in two arrays so that a slot takes 12 bytes and not 16.
  std::vector<uint64_t> stems;    // 0: free
  std::vector<unsigned> highest;  // the highest copy given of the slot's stem
  std::size_t used = 0;
  unsigned zero_highest = 0;  // the stem 0, which a free slot cannot hold
};

void forget_message_id_copies(MessageIdCopies* copies);
// Room in an empty table for this many stems, so that it need not grow (and hold its
// old slots beside the new while it does).
void reserve_message_id_copies(MessageIdCopies* copies, std::size_t stems);
// Where the stem's count lies, asked for ahead of take_message_id_copy: a stem lands
// anywhere in a table larger than the caches.
inline void prefetch_message_id_copy(const MessageIdCopies& copies, MessageIdStem stem) {
  if (copies.stems.empty()) return;
  std::size_t at = stem.value & (copies.stems.size() - 1);
  __builtin_prefetch(&copies.stems[at]);
  __builtin_prefetch(&copies.highest[at]);
}
// The copy the next message with this stem gets (1: the first, no suffix), taken.
unsigned take_message_id_copy(MessageIdCopies* copies, MessageIdStem stem);

}  // namespace cvx
