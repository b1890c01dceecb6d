// JSON string contents from code page 437 text, for a reader that needs no writer
// (the listing): the declaration alone, without the writers' headers.
#pragma once
#include <cstddef>
#include <string>

namespace cvx {

// Code page 437 text as the contents of a JSON string: UTF-8, with only ", \ and the
// characters U+0000 to U+001F escaped (\n and \t by name, the rest as \u00XX).
// Defined beside the JSON Lines writer, which shares its table.
void append_json_string_text(std::string* out, const char* text, std::size_t n);

}  // namespace cvx
