// The Message-ID's stem from the stored fields, its written and read forms, and the
// copies of one stem within a file.
#include <gtest/gtest.h>

#include <string>

#include "formats/message_id.h"

namespace cvx {
namespace {

StoredText text(const char* chars) { return {chars, std::char_traits<char>::length(chars)}; }

std::string stem_text(MessageIdStem stem) {
  char digits[message_id_stem_digits];
  return std::string(digits, put_message_id_stem(digits, stem));
}

MessageIdStem stem_of(int board, const char* date, const char* time, const char* from, const char* to,
                      const char* subject) {
  return message_id_stem({board, text(date), text(time), text(from), text(to), text(subject)});
}

// The digits sha256sum gives for the fields, each with its NUL (computed apart, with
// printf '%s\0' ... | sha256sum, and Python's hashlib for the code page 437 bytes).
TEST(MessageId, TheStemIsTheStartOfTheSha256OfTheFieldsEachWithItsNul) {
  struct Case {
    int board;
    const char* date;
    const char* time;
    const char* from;
    const char* to;
    const char* subject;
    const char* stem;
  } cases[] = {
      {1, "03-14-94", "09:12", "Pat Sample", "All", "Hello", "812915bb189e7e1f"},
      {1, "03-14-94", "09:12", "Harbour Lights Sysop", "All", "Welcome to Harbour Lights BBS", "1e5ce4ab9ee784a5"},
      {200, "", "", "", "", "", "51e6753355f63004"},
      // Code page 437 bytes go in as they are stored, not as UTF-8.
      {4, "01-02-94", "12:00",
       "Zo\x89 \x9a"
       "nal",
       "\x8fngstr\x94m",
       "Gr\x94\xe1"
       "e \xc9\xcd\xcd\xbb",
       "c1db1f7cbb60f381"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stem_text(stem_of(c.board, c.date, c.time, c.from, c.to, c.subject)), c.stem) << c.from;
  }
}

// The NUL after each field keeps a text from passing into the next one.
TEST(MessageId, FieldsThatJoinToTheSameBytesStillDiffer) {
  EXPECT_NE(stem_of(1, "01-02-94", "12:00", "ab", "c", "s").value,
            stem_of(1, "01-02-94", "12:00", "a", "bc", "s").value);
  EXPECT_NE(stem_of(1, "1-02-94", "", "", "", "").value, stem_of(11, "-02-94", "", "", "", "").value);
  EXPECT_NE(stem_of(1, "", "", "", "x", "").value, stem_of(1, "", "", "", "", "x").value);
  // A text longer than any record's field goes in whole.
  std::string long_subject(2000, 's');
  MessageIdStem a = message_id_stem({1, text(""), text(""), text(""), text(""), {long_subject.data(), 2000}});
  MessageIdStem b = message_id_stem({1, text(""), text(""), text(""), text(""), {long_subject.data(), 1999}});
  EXPECT_NE(a.value, b.value);
}

TEST(MessageId, WrittenWithTheCopyAfterTheStemFromTheSecondOn) {
  MessageIdStem stem{0x00ab0000000000ffu};
  struct Case {
    unsigned copy;
    const char* id;
  } cases[] = {
      {0, "<00ab0000000000ff@cvx.invalid>"},
      {1, "<00ab0000000000ff@cvx.invalid>"},
      {2, "<00ab0000000000ff.2@cvx.invalid>"},
      {10, "<00ab0000000000ff.10@cvx.invalid>"},
  };
  for (const Case& c : cases) {
    std::string id = "x ";
    append_message_id(&id, stem, c.copy, default_message_domain);
    EXPECT_EQ(id, std::string("x ") + c.id);
  }
}

TEST(MessageId, ReadBackOnlyInTheFormsWritten) {
  struct Case {
    const char* id;
    uint64_t stem;  // read: the stem, copy and domain
    unsigned copy;
    const char* domain;
  } cases[] = {
      {"<812915bb189e7e1f@cvx.invalid>", 0x812915bb189e7e1fu, 1, "cvx.invalid"},
      {"<812915bb189e7e1f.2@b>", 0x812915bb189e7e1fu, 2, "b"},
      {"<0000000000000000.4294967295@x.example>", 0, 4294967295u, "x.example"},
      {"<812915bb189e7e1f.1@cvx.invalid>", 0, 0, nullptr},
      {"<812915bb189e7e1f.02@cvx.invalid>", 0, 0, nullptr},
      {"<812915bb189e7e1f.@cvx.invalid>", 0, 0, nullptr},
      {"<812915bb189e7e1f.4294967296@cvx.invalid>", 0, 0, nullptr},
      {"<812915bb189e7e1f2@cvx.invalid>", 0, 0, nullptr},
      {"<812915bb189e7e1@cvx.invalid>", 0, 0, nullptr},
      {"<812915BB189E7E1F@cvx.invalid>", 0, 0, nullptr},
      {"<812915bb189e7e1f@>", 0, 0, nullptr},
      {"<812915bb189e7e1f@a@b>", 0, 0, nullptr},
      {"812915bb189e7e1f@cvx.invalid", 0, 0, nullptr},
      {"<7@cvx.invalid>", 0, 0, nullptr},
      {"", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    MessageIdParts parts{};
    int read = read_message_id(c.id, std::char_traits<char>::length(c.id), &parts);
    ASSERT_EQ(read, c.domain ? 0 : -1) << c.id;
    if (!c.domain) continue;
    EXPECT_EQ(parts.stem.value, c.stem) << c.id;
    EXPECT_EQ(parts.copy, c.copy) << c.id;
    EXPECT_EQ(std::string(parts.domain, parts.domain_length), c.domain) << c.id;
  }
  // What is written reads back as it was.
  MessageIdStem stem = stem_of(3, "12-31-99", "23:59", "Sysop", "All", "Last");
  for (unsigned copy : {1u, 2u, 37u}) {
    std::string id;
    append_message_id(&id, stem, copy, "bbs.example");
    MessageIdParts parts{};
    ASSERT_EQ(read_message_id(id.data(), id.size(), &parts), 0) << id;
    EXPECT_EQ(parts.stem.value, stem.value);
    EXPECT_EQ(parts.copy, copy);
  }
}

// Each repeat of a stem gets the next copy, counted afresh for each file.
TEST(MessageId, CopiesCountEachStemOnItsOwnWithinAFile) {
  MessageIdCopies copies;
  MessageIdStem a{1}, b{2};
  EXPECT_EQ(take_message_id_copy(&copies, a), 1u);
  EXPECT_EQ(take_message_id_copy(&copies, a), 2u);
  EXPECT_EQ(take_message_id_copy(&copies, b), 1u);
  EXPECT_EQ(take_message_id_copy(&copies, a), 3u);
  forget_message_id_copies(&copies);
  EXPECT_EQ(take_message_id_copy(&copies, a), 1u);
}

// Thousands of stems, many sharing the low bits that pick a slot, and the stem 0:
// each counted on its own as the table grows, or in a table made for them at once.
TEST(MessageId, CopiesKeepEveryStemApartAsTheTableGrows) {
  std::vector<MessageIdStem> stems = {{0}};
  for (uint64_t i = 1; i <= 3000; ++i) stems.push_back({i << 40});                  // slot 0 for every table
  for (uint64_t i = 1; i <= 3000; ++i) stems.push_back({i * 0x9e3779b97f4a7c15u});  // spread
  for (std::size_t reserved : {std::size_t{0}, stems.size()}) {
    MessageIdCopies copies;
    reserve_message_id_copies(&copies, reserved);
    // Every third stem twice at once, then every stem once more.
    for (std::size_t i = 0; i < stems.size(); ++i) {
      ASSERT_EQ(take_message_id_copy(&copies, stems[i]), 1u) << i << ", reserved " << reserved;
      if (i % 3 == 0) {
        ASSERT_EQ(take_message_id_copy(&copies, stems[i]), 2u) << i << ", reserved " << reserved;
      }
    }
    for (std::size_t i = 0; i < stems.size(); ++i) {
      ASSERT_EQ(take_message_id_copy(&copies, stems[i]), i % 3 == 0 ? 3u : 2u) << i << ", reserved " << reserved;
    }
    forget_message_id_copies(&copies);
    for (const MessageIdStem& stem : stems) EXPECT_EQ(take_message_id_copy(&copies, stem), 1u);
  }
}

}  // namespace
}  // namespace cvx
