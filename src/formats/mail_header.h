// Header fields of a mail message (RFC 5322) made from the texts of a BBS header:
// bytes 1 to 31 and 127 first become their code page 437 glyphs, so no stored byte
// can end a field or start a message; text that is not plain ASCII, that holds "=?"
// or that has a word too long for a line goes as RFC 2047 encoded words of at most 75
// characters, each holding whole characters and, but for a field's last, no base64
// padding; other display names that need it are quoted strings; a field is folded
// only between words, within 78 columns where the words allow.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "formats/piece_buffer.h"

namespace cvx {

// The header text as UTF-8, control bytes as their glyphs.
void header_text_utf8(const char* chars, std::size_t length, std::string* text);
// The part of an address before the @ made from a name: its ASCII letters and digits
// in lower case, every other run turned to one dot, none at either end; "unknown"
// when nothing is left.
void address_local_part(const char* chars, std::size_t length, std::string* part);
// The same into `part`, which has room for local_part_room bytes; returns its length.
constexpr std::size_t local_part_room = 64;
std::size_t address_local_part(const char* chars, std::size_t length, char* part);

// "Name: text", folded, and its line end; `text` is UTF-8.
void put_text_field(PieceBuffer* out, std::string_view name, const std::string& text);
// "Name: display name <address>", or the bare address for an empty name.
void put_address_field(PieceBuffer* out, std::string_view name, const std::string& display_name,
                       const std::string& address);
// A field of tokens that need no encoding (message IDs, numbers), folded between them.
void put_token_field(PieceBuffer* out, std::string_view name, const std::string& tokens);
void put_token_field(PieceBuffer* out, std::string_view name, const char* tokens, std::size_t n);

// The two fields above straight from a stored text (code page 437) that goes as it
// stands: printable ASCII that needs no quoting, no encoding and no fold, which is
// most of them. The bytes are those of the forms above; false, with nothing written,
// for any other text, which then takes those forms.
bool put_plain_text_field(PieceBuffer* out, std::string_view name, const char* text, std::size_t n);
bool put_plain_address_field(PieceBuffer* out, std::string_view name, const char* display_name, std::size_t n,
                             const char* address, std::size_t address_n);

}  // namespace cvx
