// A message base as a description file gives it, read by read_description.
//
// The description is read line by line; "#" starts a comment outside quotes. Texts are
// in double quotes with the escapes \\ \" \r \n \t \e (27) \0 and \xHH; any other
// character outside ASCII is taken as UTF-8 and written as its code page 437 byte.
//
//   board N "Name" [count C]     the name of board N in MESSAGES.CV (all 200 records
//                                are written; unnamed boards have an empty name)
//   active B N                   MSGINFO's live count for board B instead of the
//                                number of live index entries the description gives it
//   index NUMBER BOARD           a bare index entry at this point of the index order
//                                (NUMBER may be -1 or 65535 for a deleted entry)
//   message NUMBER BOARD         a message: an index entry and the header record of
//                                NUMBER, with these lines up to "end":
//       from|to|subject|date|time "TEXT"   header fields
//       from_count|to_count|subject_count|date_count|time_count N
//                                          count byte written instead of the length
//       prev N, next N                     reply links
//       deleted                            the index entry reads FF FF
//       header_number N                    number written in the header record
//       first_block N, block_count N       written instead of the real ones
//       line "TEXT"                        body text followed by a carriage return
//       text "TEXT"                        body text as it stands
//       break                              the body's current text block ends here
//   end
//   system_dir DIR, message_base_dir DIR   subdirectories of OUTDIR for the files
//   system_path "TEXT", message_base_path "TEXT"
//                                written into CONFIG.CV instead of the directory
//   system_path_count N, message_base_path_count N    count bytes written instead
//   config_size N                CONFIG.CV's size (3186 by default)
//   lower_case_names             the files get lower-case names on disk
//   truncate FILE BYTES          cut (or zero-extend) a written file to this size
//   omit FILE                    do not write this file
#pragma once

#include <climits>
#include <string>
#include <vector>

#include "record_sizes.h"
#include "records/record_encoders.h"

namespace mkbase {

struct Field {
  std::string text;
  int count = -1;  // -1: the text's length

  cvx::FieldText as_written() const { return {text, count}; }
};

struct Message {
  long number = 0;
  long board = 0;
  long header_number = LONG_MIN;  // LONG_MIN: the same as number
  bool deleted = false;
  Field from, to, subject, date, time;
  unsigned long prev = 0, next = 0;
  long first_block = -1, block_count = -1;
  std::vector<std::string> blocks{std::string()};
};

struct IndexEntry {
  long number;
  long board;
  long message = -1;  // index into the messages when the entry is a message's
};

struct Truncation {
  std::string file;
  long size;
};

struct Description {
  std::string board_names[board_total];
  int board_counts[board_total];
  long active[board_total];
  std::vector<Message> messages;
  std::vector<IndexEntry> index;  // in index order; messages add theirs here too
  std::string system_dir, message_base_dir;
  bool system_path_set = false, message_base_path_set = false;
  std::string system_path, message_base_path;
  int system_path_count = -1, message_base_path_count = -1;
  long config_size = static_cast<long>(config_bytes);
  bool lower_case = false;
  std::vector<Truncation> truncations;
  std::vector<std::string> omitted;
  Description() {
    for (int i = 0; i < board_total; ++i) {
      board_counts[i] = -1;
      active[i] = -1;
    }
  }
};

// Reads the description file at `path` into `base`; a fault in it ends mkbase (fail).
void read_description(const char* path, Description& base);

}  // namespace mkbase
