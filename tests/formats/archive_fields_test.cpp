// The pieces the archive formats are made of: the stored date read as a date, the
// mail header fields (addresses, encoded words, folding) and JSON string text.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "formats/jsonl_writer.h"
#include "formats/mail_header.h"
#include "formats/mbox_writer.h"
#include "formats/stored_date.h"

namespace cvx {
namespace {

// A date form as the mbox writer writes it.
std::string written(char* (*put)(char*, const StoredDate&), const StoredDate& date) {
  char text[40];
  return std::string(text, put(text, date));
}

std::string utf8_of(const std::string& stored) {
  std::string text;
  header_text_utf8(stored.data(), static_cast<int>(stored.size()), &text);
  return text;
}

std::string text_of(const PieceBuffer& piece) { return std::string(piece.data(), piece.used); }

std::string local_part_of(const std::string& name) {
  std::string part;
  address_local_part(name.data(), static_cast<int>(name.size()), &part);
  return part;
}

TEST(StoredDate, ReadsRealDatesAndTimesOnly) {
  struct Case {
    const char* date;
    const char* time;
    const char* iso;  // nullptr: unreadable
  } cases[] = {
      {"01-02-94", "12:00", "1994-01-02T12:00:00"},
      {"01/02/94", "", "1994-01-02T00:00:00"},
      {"12-31-69", "23:59", "2069-12-31T23:59:00"},
      {"01-01-70", "00:00", "1970-01-01T00:00:00"},
      {"02-29-96", "08:15", "1996-02-29T08:15:00"},
      {"02-29-00", "08:15", "2000-02-29T08:15:00"},
      {"02-29-93", "08:15", nullptr},
      {"04-31-94", "08:15", nullptr},
      {"13-01-94", "08:15", nullptr},
      {"00-10-94", "08:15", nullptr},
      {"01-00-94", "08:15", nullptr},
      {"01-02/94", "08:15", nullptr},
      {"1-2-94", "08:15", nullptr},
      {"01-02-1994", "08:15", nullptr},
      {"", "", nullptr},
      {"01-02-94", "24:00", nullptr},
      {"01-02-94", "12:60", nullptr},
      {"01-02-94", "9:00", nullptr},
      {"01-02-94", "12.00", nullptr},
  };
  for (const Case& c : cases) {
    StoredDate d =
        read_stored_date(c.date, static_cast<int>(std::strlen(c.date)), c.time, static_cast<int>(std::strlen(c.time)));
    EXPECT_EQ(d.readable, c.iso != nullptr) << c.date << " " << c.time;
    if (c.iso) {
      char iso[40];
      EXPECT_EQ(std::string(iso, put_iso8601_date(iso, d)), c.iso) << c.date << " " << c.time;
    }
  }
}

TEST(StoredDate, WritesTheMailFormsWithTheWeekday) {
  StoredDate d = read_stored_date("01-02-94", 8, "12:05", 5);
  EXPECT_EQ(written(put_rfc5322_date, d), "Sun, 02 Jan 1994 12:05:00 -0000");
  EXPECT_EQ(written(put_asctime_date, d), "Sun Jan  2 12:05:00 1994");
  d = read_stored_date("02-29-00", 8, "", 0);
  EXPECT_EQ(written(put_rfc5322_date, d), "Tue, 29 Feb 2000 00:00:00 -0000");
  StoredDate none = read_stored_date("?", 1, "", 0);
  EXPECT_EQ(written(put_rfc5322_date, none), "Thu, 01 Jan 1970 00:00:00 -0000");
  EXPECT_EQ(written(put_asctime_date, none), "Thu Jan  1 00:00:00 1970");
}

TEST(MailHeader, AddressesAreTheNamesLettersAndDigits) {
  struct Case {
    std::string name, local;
  } cases[] = {
      {"Pat Sample", "pat.sample"}, {"  Dr. \"Bob\" O'Neil, Jr. ", "dr.bob.o.neil.jr"},
      {"Zo\x89 \x9anal", "zo.nal"}, {"", "unknown"},
      {"***", "unknown"},           {"R2-D2", "r2.d2"},
  };
  for (const Case& c : cases) EXPECT_EQ(local_part_of(c.name), c.local);
}

TEST(MailHeader, ControlBytesBecomeTheirGlyphs) {
  std::string stored = "a\x01\n\r\x1b\x7f\x85z";
  EXPECT_EQ(utf8_of(stored), "a☺◙♪←⌂àz");
}

// Unfolds a field and checks its lines: none longer than 78 unless one word is.
std::string unfolded(const std::string& field) {
  std::string joined;
  std::size_t at = 0;
  while (at < field.size()) {
    std::size_t end = field.find('\n', at);
    std::string line = field.substr(at, end - at);
    bool one_word = line.find(' ', 1) == std::string::npos;
    EXPECT_TRUE(line.size() <= 78 || one_word) << line;
    if (at > 0) {
      EXPECT_EQ(line[0], ' ') << field;  // a continuation starts with a blank
    }
    joined += line;
    at = end + 1;
  }
  return joined;
}

TEST(MailHeader, PlainTextIsFoldedOnlyBetweenWords) {
  std::string subject =
      "This subject runs on for long enough that a mail header has to fold it twice over, at the blanks";
  PieceBuffer piece(16);
  put_text_field(&piece, "Subject", subject);
  std::string field = text_of(piece);
  EXPECT_NE(field.find('\n'), field.size() - 1) << "not folded: " << field;
  EXPECT_EQ(unfolded(field), "Subject: " + subject);
}

// A field's first word stays beside its name even when it passes the fold column: a
// line end right after the name would start the value with a blank for readers that
// unfold by taking the line end out (Python's email package among them). A text's word
// too long for the line goes as encoded words instead, the first of them beside the
// name.
TEST(MailHeader, TheFirstWordIsNeverFoldedAwayFromTheName) {
  std::string word(72, 'A'), id = "<5@" + std::string(70, 'd') + ".invalid>";
  PieceBuffer text(16), text_and_more(16), tokens(16), address(16);
  put_text_field(&text, "Subject", word);
  put_text_field(&text_and_more, "Subject", word + " tail");
  put_token_field(&tokens, "In-Reply-To", id);
  put_address_field(&address, "From", "", id.substr(1, id.size() - 2));
  // The first 42 bytes, the most a word beside "Subject:" holds, then the rest.
  const std::string first_42 =
      std::string("Subject: =?UTF-8?B?") + "QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB?=\n";
  EXPECT_EQ(text_of(text), first_42 + " =?UTF-8?B?QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB?=\n");
  EXPECT_EQ(text_of(text_and_more), first_42 + " =?UTF-8?B?QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFBIHRhaWw=?=\n");
  EXPECT_EQ(text_of(tokens), "In-Reply-To: " + id + "\n");
  EXPECT_EQ(text_of(address), "From: " + id.substr(1, id.size() - 2) + "\n");
}

// Encoded words: at most 75 characters each, each whole characters of the text.
TEST(MailHeader, OtherTextGoesAsEncodedWordsOfWholeCharacters) {
  for (const std::string& text : {std::string(72, '\x82'), std::string("  two  blanks  "), std::string("=?UTF-8?Q?x?="),
                                  std::string("\xc9\xcd\xcd\xbb box")}) {
    std::string utf8 = utf8_of(text);
    PieceBuffer piece(16);
    put_text_field(&piece, "Subject", utf8);
    std::string field = text_of(piece);
    std::string line = unfolded(field).substr(std::string("Subject:").size());
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
      ASSERT_EQ(line[at], ' ') << field;
      std::size_t end = line.find(' ', at + 1);
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(at + 1, end - at - 1));
      at = end;
    }
    for (const std::string& word : words) {
      EXPECT_LE(word.size(), 75u) << word;
      EXPECT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
      EXPECT_EQ(word.substr(word.size() - 2), "?=") << word;
    }
    if (text.size() == 72) {
      EXPECT_GE(words.size(), 4u);  // 144 bytes of UTF-8
    }
  }
}

TEST(MailHeader, DisplayNamesAreAtomsQuotedStringsOrEncodedWords) {
  struct Case {
    std::string name, field;
  } cases[] = {
      {"Pat Sample", "From: Pat Sample <a@x.invalid>\n"},
      {"Dr. \"Bob\" O\\Neil", "From: \"Dr. \\\"Bob\\\" O\\\\Neil\" <a@x.invalid>\n"},
      {"  spaced  out ", "From: \"  spaced  out \" <a@x.invalid>\n"},
      {"", "From: a@x.invalid\n"},
      {"Zoë", "From: =?UTF-8?B?Wm/Dqw==?= <a@x.invalid>\n"},
      {"=?utf-8?q?Harbour_Lights_Sysop?=",
       "From: =?UTF-8?B?PT91dGYtOD9xP0hhcmJvdXJfTGlnaHRzX1N5c29wPz0=?= <a@x.invalid>\n"},
  };
  for (const Case& c : cases) {
    PieceBuffer piece(16);
    put_address_field(&piece, "From", c.name, "a@x.invalid");
    EXPECT_EQ(text_of(piece), c.field);
  }
}

// A board's List-Id: its name as a display name, its identifier within RFC 2919's 255
// characters or no field at all.
TEST(MailHeader, ListIdsNameTheBoardWithinTheirBound) {
  std::string labels = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + ".";
  struct Case {
    int board;
    std::string name;
    std::string domain;
    std::string field;
  } cases[] = {
      {1, "General Chat", "cvx.invalid", "List-Id: General Chat <board-1.cvx.invalid>\n"},
      {12, "", "cvx.invalid", "List-Id: <board-12.cvx.invalid>\n"},
      {3, "Dr. Who", "bbs.example", "List-Id: \"Dr. Who\" <board-3.bbs.example>\n"},
      // "board-1." and 247 characters are 255; on board 10 they are 256.
      {1, "", labels + std::string(55, 'd'), "List-Id: <board-1." + labels + std::string(55, 'd') + ">\n"},
      {10, "General Chat", labels + std::string(55, 'd'), ""},
      {200, "", labels + std::string(61, 'd'), ""},
  };
  for (const Case& c : cases) {
    PieceBuffer piece(64);
    put_list_id_field(&piece, c.board, c.name, c.domain);
    // Unfolded, as a reader takes it.
    std::string field;
    for (std::size_t i = 0; i < piece.used; ++i) {
      if (piece.data()[i] != '\n' || i + 1 == piece.used) field += piece.data()[i];
    }
    EXPECT_EQ(field, c.field) << c.board << " " << c.domain.size();
  }
}

TEST(JsonText, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  std::string stored = std::string("a\"b\\c\n\t\x01\x1f\x7f/\x85", 12) + std::string(1, '\0');
  std::string json;
  append_json_string_text(&json, stored.data(), stored.size());
  EXPECT_EQ(json, "a\\\"b\\\\c\\n\\t\\u0001\\u001f\x7f/à\\u0000");
}

// Long text is escaped in runs: every byte, at every place of a run, has the form it
// has alone.
TEST(JsonText, EveryByteHasOneFormWhereverItStands) {
  for (int b = 0; b < 256; ++b) {
    std::string alone;
    char byte = static_cast<char>(b);
    append_json_string_text(&alone, &byte, 1);
    for (std::size_t at = 0; at < 40; ++at) {
      std::string stored(40, 'a');
      stored[at] = byte;
      std::string json;
      append_json_string_text(&json, stored.data(), stored.size());
      ASSERT_EQ(json, std::string(at, 'a') + alone + std::string(39 - at, 'a')) << "byte " << b << " at " << at;
    }
  }
}

}  // namespace
}  // namespace cvx
