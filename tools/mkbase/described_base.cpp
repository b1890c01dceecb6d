/*
 * Turns a parsed description into the six files of a base, keeping contradictory values as they
 * were given. The index entries are resolved into one list, from which both the live counts and
 * the index file come. Headers and text are built whole in memory, since a header's place depends
 * on the message number while text blocks follow description order. Cuts come last, once the files
 * are finished.
 */
#include "described_base.h"

#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "failure.h"
#include "record_sizes.h"
#include "records/record_encoders.h"

namespace mkbase {
namespace {

// Cuts run in the order given, so a second cut of one file acts on the result of the first.
void apply_truncations(const Output& out, const std::string& system_dir, const std::string& base_dir,
                       const std::vector<Truncation>& cuts) {
  for (const Truncation& cut : cuts) {
    const char* names[] = {"CONFIG.CV", "MESSAGES.CV", "MSGINFO.BBS", "MSGIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};
    const std::string* dirs[] = {nullptr, &system_dir, &base_dir, &base_dir, &base_dir, &base_dir};
    bool done = false;
    for (int i = 0; i < 6; ++i) {
      if (strcasecmp(cut.file.c_str(), names[i]) != 0) continue;
      std::string path = file_path(out, dirs[i] ? *dirs[i] : std::string(), names[i]);
      if (::truncate(path.c_str(), cut.size) != 0) fail("cannot cut ", path);
      done = true;
    }
    if (!done) fail("truncate names none of the six files: ", cut.file);
  }
}

}  // namespace

void write_described(const Description& base, const Output& out, const char* dos_root) {
  std::string system_path = base.system_path_set ? base.system_path : config_directory(out, dos_root, base.system_dir);
  std::string message_base_path =
      base.message_base_path_set ? base.message_base_path : config_directory(out, dos_root, base.message_base_dir);
  write_config(out, system_path, base.system_path_count, message_base_path, base.message_base_path_count,
               base.config_size);
  write_boards(out, base.system_dir, base.board_names, base.board_counts);

  // Index order: bare entries where they stand, each message's entry where it began.
  std::vector<IndexEntry> index;
  for (const IndexEntry& entry : base.index) {
    if (entry.message >= 0) {
      const Message& m = base.messages[static_cast<std::size_t>(entry.message)];
      index.push_back({m.deleted ? 0xFFFF : m.number, m.board});
    } else {
      index.push_back(entry);
    }
  }
  long active[board_total];
  for (int i = 0; i < board_total; ++i) active[i] = 0;
  for (const IndexEntry& entry : index) {
    // The mask makes -1 and 65535 the same deleted mark, as both are written as FF FF. Entries for
    // boards outside 1..200 go into the index file but into no count.
    if ((entry.number & 0xFFFF) != 0xFFFF && entry.board >= 1 && entry.board <= board_total) ++active[entry.board - 1];
  }
  for (int i = 0; i < board_total; ++i) {
    // A stated count of 0 also wins; a negative one means none was given.
    if (base.active[i] >= 0) active[i] = base.active[i];
  }
  write_info(out, base.message_base_dir, active);

  std::FILE* f = create(out, base.message_base_dir, "MSGIDX.BBS");
  for (const IndexEntry& entry : index) {
    unsigned char bytes[cvx::msg_idx_entry_bytes];
    cvx::encode_index_entry(word(static_cast<unsigned long>(entry.number)), static_cast<uint8_t>(entry.board), bytes);
    write_bytes(f, bytes, sizeof bytes);
  }
  finish(f);

  // Headers by number (record number - 1); the text blocks one message after another.
  std::vector<unsigned char> headers;
  std::vector<unsigned char> blocks;
  for (const Message& m : base.messages) {
    std::size_t first = blocks.size() / block_bytes;
    std::size_t used = m.blocks.size();
    // A message starts out with one empty block, so a lone empty block means no body and takes no
    // space; an empty block among several is still written.
    if (used == 1 && m.blocks[0].empty()) used = 0;
    for (std::size_t b = 0; b < used; ++b) {
      unsigned char block[block_bytes] = {};
      cvx::encode_text_block(m.blocks[b], block);
      blocks.insert(blocks.end(), block, block + block_bytes);
    }
    // Numbers are read as signed 16-bit values: 40000 becomes -25536 and is skipped below. Its
    // text blocks are already in place by then, so they still shift those of later messages.
    long number = m.number > 32767 ? m.number - 65536 : m.number;
    if (number < 1) continue;  // no record can hold it
    std::size_t at = static_cast<std::size_t>(number - 1) * header_bytes;
    // Message 5 goes at 4 * header_bytes; slots of numbers not described stay zero.
    if (headers.size() < at + header_bytes) headers.resize(at + header_bytes, 0);
    unsigned char* h = &headers[at];
    // When two messages share a number the later one takes the slot, so the earlier one's bytes
    // are cleared first.
    std::memset(h, 0, header_bytes);
    long written_number = m.header_number == LONG_MIN ? m.number : m.header_number;
    cvx::HeaderFields fields;
    fields.number = word(static_cast<unsigned long>(written_number));
    fields.prev_reply = word(m.prev);
    fields.next_reply = word(m.next);
    fields.first_block =
        word(static_cast<unsigned long>(m.first_block >= 0 ? m.first_block : static_cast<long>(first)));
    fields.block_count = word(static_cast<unsigned long>(m.block_count >= 0 ? m.block_count : static_cast<long>(used)));
    fields.time_text = m.time.as_written();
    fields.date_text = m.date.as_written();
    fields.to_name = m.to.as_written();
    fields.from_name = m.from.as_written();
    fields.subject = m.subject.as_written();
    cvx::encode_header(fields, h);
  }
  f = create(out, base.message_base_dir, "MSGHDR.BBS");
  write_bytes(f, headers.data(), headers.size());
  finish(f);
  f = create(out, base.message_base_dir, "MSGTXT.BBS");
  write_bytes(f, blocks.data(), blocks.size());
  finish(f);

  apply_truncations(out, base.system_dir, base.message_base_dir, base.truncations);
}

}  // namespace mkbase
