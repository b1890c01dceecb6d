// CONFIG.CV, the BBS configuration, as far as the program reads it: the two
// directory texts, each a count byte and its characters. The one description of
// where they lie, for the reading (message_base.cpp) and for the tools and tests
// that write a configuration.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cvx {

namespace config_layout {
constexpr std::size_t bytes = 3186;
constexpr std::size_t message_base_path_at = 995;
constexpr std::size_t message_base_path_room = 60;  // the field ends where the next begins
constexpr std::size_t system_path_at = 1056;
constexpr std::size_t system_path_room = bytes - system_path_at - 1;
}  // namespace config_layout

// Writes the two directory texts (cut to their room) and their count bytes into a
// record of config_layout::bytes; a count of -1 is the text's length. The rest of
// the record is left as it is.
void encode_config_paths(std::string_view message_base_path, int message_base_count, std::string_view system_path,
                         int system_count, uint8_t* record);
// The two directory texts of a record as the program uses them: the counted
// characters (no more than the field's room), ending early at a NUL.
void decode_config_paths(const uint8_t* record, std::string* message_base_path, std::string* system_path);

}  // namespace cvx
