// Encoded words as a strict reader takes them: each word decoded on its own, never
// joined with its neighbours first, so a word cut inside a character or a base64
// word padded before another word shows up here. The reader below is the test's
// own, written from the mail rules, not from the writer.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/mail_header.h"

namespace cvx {
namespace {

std::string text_of(const PieceBuffer& piece) { return std::string(piece.data(), piece.used); }

// Strict UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing
// past U+10FFFF, no character cut at the end.
bool is_valid_utf8(const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t n = lead < 0x80             ? 1
                    : (lead & 0xe0) == 0xc0 ? 2
                    : (lead & 0xf0) == 0xe0 ? 3
                    : (lead & 0xf8) == 0xf0 ? 4
                                            : 0;
    if (n == 0 || at + n > bytes.size()) return false;
    uint32_t code = n == 1 ? lead : lead & (0x7f >> n);
    for (std::size_t i = 1; i < n; ++i) {
      auto c = static_cast<unsigned char>(bytes[at + i]);
      if ((c & 0xc0) != 0x80) return false;
      code = code << 6 | (c & 0x3f);
    }
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    at += n;
  }
  return true;
}

int base64_digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct EncodedWord {
  bool ok = false;      // a well-formed word of this charset and encoding
  char encoding = 0;    // 'B' or 'Q'
  bool padded = false;  // base64 that ends in '='
  std::string bytes;    // what it decodes to
};

// One token read as "=?UTF-8?B?...?=" or "=?UTF-8?Q?...?=".
EncodedWord decode_word(const std::string& token) {
  EncodedWord w;
  const std::string b_start = "=?UTF-8?B?", q_start = "=?UTF-8?Q?";
  if (token.size() < 12 || token.compare(token.size() - 2, 2, "?=") != 0) return w;
  std::string body;
  if (token.compare(0, 10, b_start) == 0) w.encoding = 'B';
  else if (token.compare(0, 10, q_start) == 0) w.encoding = 'Q';
  else return w;
  body = token.substr(10, token.size() - 12);
  if (w.encoding == 'B') {
    if (body.empty() || body.size() % 4 != 0) return w;
    for (std::size_t i = 0; i < body.size(); i += 4) {
      uint32_t group = 0;
      int pads = 0;
      for (std::size_t j = 0; j < 4; ++j) {
        char c = body[i + j];
        if (c == '=' && i + 4 == body.size() && j >= 2) {
          ++pads;
          group <<= 6;
          continue;
        }
        int d = base64_digit(c);
        if (d < 0 || pads > 0) return w;
        group = group << 6 | static_cast<uint32_t>(d);
      }
      w.padded = w.padded || pads > 0;
      w.bytes += static_cast<char>(group >> 16);
      if (pads < 2) w.bytes += static_cast<char>(group >> 8 & 0xff);
      if (pads < 1) w.bytes += static_cast<char>(group & 0xff);
    }
  } else {
    // Only what a word in a display name may hold as it stands.
    const std::string as_is = "!*+-/";
    for (std::size_t i = 0; i < body.size(); ++i) {
      char c = body[i];
      if (c == '_') {
        w.bytes += ' ';
      } else if (c == '=') {
        if (i + 2 >= body.size() || hex_digit(body[i + 1]) < 0 || hex_digit(body[i + 2]) < 0) return w;
        w.bytes += static_cast<char>(hex_digit(body[i + 1]) * 16 + hex_digit(body[i + 2]));
        i += 2;
      } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 as_is.find(c) != std::string::npos) {
        w.bytes += c;
      } else {
        return w;
      }
    }
  }
  w.ok = true;
  return w;
}

// A written field: its lines, and its value's tokens after the name.
struct ReadField {
  std::vector<std::string> lines;
  std::vector<std::string> tokens;
};

ReadField read_field(const std::string& field, const std::string& name) {
  ReadField r;
  EXPECT_EQ(field.rfind(name + ": ", 0), 0u) << field;
  EXPECT_EQ(field.back(), '\n') << field;
  std::string unfolded;
  for (std::size_t at = 0; at < field.size();) {
    std::size_t end = field.find('\n', at);
    r.lines.push_back(field.substr(at, end - at));
    unfolded += r.lines.back();
    at = end + 1;
  }
  std::string value = unfolded.substr(name.size() + 1);
  for (std::size_t at = 0; at < value.size();) {
    EXPECT_EQ(value[at], ' ') << field;
    std::size_t end = value.find(' ', at + 1);
    if (end == std::string::npos) end = value.size();
    r.tokens.push_back(value.substr(at + 1, end - at - 1));
    at = end;
  }
  return r;
}

// Every line within 78 columns, every continuation after a blank; every token an
// encoded word of at most 75 characters that decodes on its own to whole UTF-8
// characters, none but the last padded; together the text. The number of Q words.
int check_encoded_field(const std::string& field, const std::string& name, const std::string& text) {
  ReadField r = read_field(field, name);
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    EXPECT_LE(r.lines[i].size(), 78u) << r.lines[i];
    if (i > 0) {
      EXPECT_EQ(r.lines[i][0], ' ') << field;
    }
  }
  std::string joined;
  int q_words = 0;
  for (std::size_t i = 0; i < r.tokens.size(); ++i) {
    const std::string& token = r.tokens[i];
    EncodedWord w = decode_word(token);
    EXPECT_TRUE(w.ok) << "not an encoded word: " << token << "\n" << field;
    EXPECT_LE(token.size(), 75u) << token;
    EXPECT_TRUE(is_valid_utf8(w.bytes)) << "cut inside a character: " << token << "\n" << field;
    if (i + 1 < r.tokens.size()) {
      EXPECT_FALSE(w.padded) << "padded before the next word: " << token << "\n" << field;
    }
    if (w.encoding == 'Q') ++q_words;
    joined += w.bytes;
  }
  EXPECT_EQ(joined, text) << field;
  return q_words;
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Texts whose encoded words fall at awkward places: two-byte characters after an odd
// number of ASCII ones, three-byte ones after one or two ASCII characters or after a
// two-byte one (no cut of whole characters that base64 takes without padding), four-
// byte ones; each in fields whose first lines leave different room.
TEST(EncodedWords, EachWordDecodesOnItsOwnAndOnlyTheLastIsPadded) {
  struct Case {
    std::string text;
    bool q_words;  // some word has no cut that base64 takes without padding
  } cases[] = {
      {"Re: Grüße aus Lakeside und schöne Grüße an alle im Café am Hafen", false},
      {repeated("é", 72), false},
      {"A" + repeated("═", 71), true},
      {"AB" + repeated("═", 70), true},
      {repeated("═", 72), false},
      {"é" + repeated("═", 40) + " x", true},
      {"é" + repeated("═é", 20) + " x", false},
      {"A" + repeated("\xf0\x9d\x84\x9e", 30), false},
      {"=?UTF-8?Q?Harbour_Lights_Sysop?= and a tail that runs on past one line of header", false},
  };
  for (const Case& c : cases) {
    for (const char* name : {"Subject", "X-BBS-Board", "X"}) {
      SCOPED_TRACE(std::string(name) + ": " + c.text);
      PieceBuffer piece(16);
      put_text_field(&piece, name, c.text);
      int q_words = check_encoded_field(text_of(piece), name, c.text);
      if (c.q_words) {
        EXPECT_GT(q_words, 0);
      } else {
        EXPECT_EQ(q_words, 0) << "base64 words serve this text";
      }
    }
  }
}

// The same on texts made at random (a fixed seed) from characters of every UTF-8
// length and the ASCII ones that Q-encoding escapes, in fields of every room a header
// name leaves.
TEST(EncodedWords, MixedTextsOfEveryKindFollowTheSameRules) {
  const std::string pieces[] = {"a", "Z", "7", " ", "=", "?", "_", "\"", "é", "ß", "═", "░", "\xf0\x9d\x84\x9e"};
  const char* names[] = {"X", "To", "Subject", "X-BBS-Board", "X-A-Field-Name-Of-Thirty-Letters"};
  std::mt19937 random(20270103);
  for (int round = 0; round < 3000; ++round) {
    std::string text = "é";  // never plain, so always encoded
    int length = static_cast<int>(random() % 90);
    for (int i = 0; i < length; ++i) text += pieces[random() % std::size(pieces)];
    const char* name = names[random() % std::size(names)];
    SCOPED_TRACE(std::string(name) + ": " + text);
    PieceBuffer piece(16);
    put_text_field(&piece, name, text);
    check_encoded_field(text_of(piece), name, text);
    if (::testing::Test::HasFailure()) break;  // one text's failures are enough
  }
}

// The subject that strict readers cut after "schöne Grü": the first word now ends
// before the "ü", at a multiple of three bytes.
TEST(EncodedWords, TheFirstWordOfALongSubjectEndsWhereBase64NeedsNoPadding) {
  PieceBuffer piece(16);
  put_text_field(&piece, "Subject", "Re: Grüße aus Lakeside und schöne Grüße an alle im Café am Hafen");
  EXPECT_EQ(text_of(piece),
            "Subject: =?UTF-8?B?UmU6IEdyw7zDn2UgYXVzIExha2VzaWRlIHVuZCBzY2jDtm5lIEdy?=\n"
            " =?UTF-8?B?w7zDn2UgYW4gYWxsZSBpbSBDYWbDqSBhbSBIYWZlbg==?=\n");
}

// A display name that a reader would take for encoded words, quoted or not, is
// itself encoded, so that readers show the characters the caller typed.
TEST(EncodedWords, ADisplayNameLikeAnEncodedWordIsEncoded) {
  for (const std::string name :
       {"=?utf-8?q?Harbour_Lights_Sysop?=", "Pat =?UTF-8?B?U3lzb3A=?=", "\"=?utf-8?q?Sysop?=\"", "a=?b"}) {
    SCOPED_TRACE(name);
    PieceBuffer piece(16);
    put_address_field(&piece, "From", name, "a@x.invalid");
    std::string field = text_of(piece);
    const std::string address = " <a@x.invalid>\n";
    ASSERT_GT(field.size(), address.size());
    ASSERT_EQ(field.substr(field.size() - address.size()), address) << field;
    std::string words = field.substr(0, field.size() - address.size()) + "\n";
    EXPECT_EQ(check_encoded_field(words, "From", name), 0);
  }
}

// A word too long for a line of its own after the name goes as encoded words, which
// a reader joins back without a blank; one that fits stays as it is, and so does a
// text with a blank to fold at.
TEST(EncodedWords, ASubjectWordTooLongForItsLineIsEncoded) {
  const std::string a35(35, 'a'), b34(34, 'b'), b33(33, 'b');
  struct Case {
    std::string subject;
    std::string field;  // "": encoded words
  } cases[] = {
      {std::string(69, 'x'), "Subject: " + std::string(69, 'x') + "\n"},
      {std::string(70, 'x'), ""},
      {std::string(72, 'x'), ""},
      {a35 + " " + b33, "Subject: " + a35 + " " + b33 + "\n"},
      {a35 + " " + b34, "Subject: " + a35 + "\n " + b34 + "\n"},
      {"Re: " + std::string(68, 'x'), "Subject: Re:\n " + std::string(68, 'x') + "\n"},
      {std::string(70, 'x') + " y", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subject);
    PieceBuffer piece(16);
    put_text_field(&piece, "Subject", c.subject);
    std::string field = text_of(piece);
    if (!c.field.empty()) {
      EXPECT_EQ(field, c.field);
    } else {
      EXPECT_EQ(check_encoded_field(field, "Subject", c.subject), 0);
    }
  }
}

}  // namespace
}  // namespace cvx
