// Reading back an archive as CVX writes it, for an update: a mailbox (mboxrd: "From "
// lines, the header fields, the body with its ">From" quoting undone), JSON Lines
// line by line, and the files of a maildir. Each archive is streamed; what is kept
// of each message is its Message-ID's stem and suffix and the digest of its body in
// the body rules' own text (code page 437, each line with its LF), which is what
// the base gives for the same message whatever format archived it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/archive_index.h"

namespace cvx {

enum class ArchiveVerdict {
  archive,       // every message indexed
  not_archive,   // not the format as CVX writes it; `why` says what is wrong
  earlier_rule,  // CVX's, with Message-IDs made by the earlier rule
  cut,           // its last message or line ends before its end
  read_failed,   // errno in `error`
};

struct ArchiveReading {
  ArchiveVerdict verdict = ArchiveVerdict::archive;
  std::string why;
  int error = 0;
  uint64_t messages = 0;
  // The offset of the last message's start (or of the cut line) in the file.
  uint64_t last_start = 0;
};

struct LineReader;
// How a reader's lines ended, for both archive readers: true, with the verdict set,
// when they ended on a line too long or a failed read, not at the file's end.
bool lines_ended_early(int got, const LineReader& reader, ArchiveReading* reading);

// A Message-ID as CVX makes it (message_id.h): its stem and suffix.
bool read_archived_id(const char* text, std::size_t n, uint64_t* stem, uint32_t* suffix);

// The archive open at fd, read from where it stands, each message into the index;
// the descriptor stays the caller's.
// `length`: the bytes of it that count.
ArchiveReading read_mbox_archive(int fd, uint64_t length, ArchiveIndex* index);
ArchiveReading read_jsonl_archive(int fd, uint64_t length, ArchiveIndex* index);

// A maildir file name as CVX makes it: "HASH[.N].cvx", with whatever a reader put
// after a ":" (its flags).
bool read_maildir_name(const char* name, uint64_t* stem, uint32_t* suffix);
// The name for a Message-ID's part before the "@" (the hash and any suffix).
std::string maildir_name_for(const char* id_local_part, std::size_t n);
// The digest of a message file's body: the lines after the empty line that ends its
// header, as they stand; false when it cannot be read.
bool digest_mail_file_body(int fd, BodyDigest* digest);

// UTF-8 as the writers make it from code page 437, back into code page 437 at the
// end of `out` (a character outside the code page becomes "?").
void append_cp437_of_utf8(std::string* out, const char* text, std::size_t n);

}  // namespace cvx
