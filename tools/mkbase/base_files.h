// The files of a message base on disk: where each goes and the records that both
// kinds of base (described and generated) write the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace mkbase {

// Where the base is written and how its files are named.
struct Output {
  std::string dir;
  bool lower_case = false;
  std::vector<std::string> omitted;  // files not written (any case)
};

// The low 16 bits, as a record's word holds them.
uint16_t word(unsigned long value);

// Makes `path` and each directory above it that is missing.
void make_directories(const std::string& path);

// The path of file `name` in `subdir` of the output (made when missing), in lower case
// when the output asks for it.
std::string file_path(const Output& out, const std::string& subdir, const char* name);

// The file opened for writing; nullptr when the output omits it, which write_bytes and
// finish then skip.
std::FILE* create(const Output& out, const std::string& subdir, const char* name);
void write_bytes(std::FILE* f, const void* data, std::size_t n);
void finish(std::FILE* f);

// The directory text CONFIG.CV gives for a subdirectory of the output.
std::string config_directory(const Output& out, const char* dos_root, const std::string& subdir);

// CONFIG.CV with the two directory texts (a count of -1: the text's length), `size` bytes long.
void write_config(const Output& out, const std::string& system_path, int system_count,
                  const std::string& message_base_path, int message_base_count, long size);
// MESSAGES.CV: the 200 board records; `counts` nullptr for each name's length.
void write_boards(const Output& out, const std::string& subdir, const std::string* names, const int* counts);
// MSGINFO.BBS with each board's live count.
void write_info(const Output& out, const std::string& subdir, const long* active);

}  // namespace mkbase
