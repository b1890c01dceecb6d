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

#include "formats/piece_buffer.h"

namespace cvx {

// The header text as UTF-8, control bytes as their glyphs.
void header_text_utf8(const char* chars, std::size_t length, std::string* text);
// The part of an address before the @ made from a name: its ASCII letters and digits
// in lower case, every other run turned to one dot, none at either end; "unknown"
// when nothing is left.
void address_local_part(const char* chars, std::size_t length, std::string* part);

// "Name: text", folded, and its line end; `text` is UTF-8.
void put_text_field(PieceBuffer* out, const char* name, const std::string& text);
// "Name: display name <address>", or the bare address for an empty name.
void put_address_field(PieceBuffer* out, const char* name, const std::string& display_name, const std::string& address);
// A field of tokens that need no encoding (message IDs, numbers), folded between them.
void put_token_field(PieceBuffer* out, const char* name, const std::string& tokens);

}  // namespace cvx
