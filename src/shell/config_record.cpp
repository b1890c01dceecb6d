/*
 * Writes the two directory texts of a configuration record and reads them back, each as a count
 * byte followed by its characters, at the offsets in config_layout.
 */
#include "shell/config_record.h"

#include <cstring>

namespace cvx {
namespace {

// A count of 0 or more is stored as given, even if it disagrees with the text. Bytes of the field
// after the text keep their old content.
void put_path(uint8_t* record, std::size_t at, std::size_t room, std::string_view text, int count) {
  std::size_t n = text.size() < room ? text.size() : room;
  record[at] = static_cast<uint8_t>(count >= 0 ? count : static_cast<int>(n));
  std::memcpy(record + at + 1, text.data(), n);
}

// The count byte is not relied on: a count of 200 in a room of 60 reads 60 characters, and a NUL
// at offset 5 shortens that to 5.
std::string get_path(const uint8_t* record, std::size_t at, std::size_t room) {
  std::size_t count = record[at];
  if (count > room) count = room;
  const char* text = reinterpret_cast<const char*>(record + at + 1);
  const void* nul = std::memchr(text, '\0', count);
  if (nul) count = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  return std::string(text, count);
}

}  // namespace

void encode_config_paths(std::string_view message_base_path, int message_base_count, std::string_view system_path,
                         int system_count, uint8_t* record) {
  put_path(record, config_layout::message_base_path_at, config_layout::message_base_path_room, message_base_path,
           message_base_count);
  put_path(record, config_layout::system_path_at, config_layout::system_path_room, system_path, system_count);
}

void decode_config_paths(const uint8_t* record, std::string* message_base_path, std::string* system_path) {
  *message_base_path = get_path(record, config_layout::message_base_path_at, config_layout::message_base_path_room);
  *system_path = get_path(record, config_layout::system_path_at, config_layout::system_path_room);
}

}  // namespace cvx
