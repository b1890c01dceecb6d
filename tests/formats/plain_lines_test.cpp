// Lines a sink takes straight into its output against the lines the byte rules make
// one byte at a time, for each kind of sink: the rules' bytes alone, ASCII only, and
// ASCII that a JSON string keeps as it stands.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/message_body_rules.h"
#include "support/body_reference.h"

namespace cvx {
namespace {

using body_rules::PlainLineStops;

struct InPlaceLines final : BodyLines {
  PlainLineStops stops = PlainLineStops::rules;
  std::string out;
  char room[body_line_limit + 2];
  int taken_in_place = 0;
  std::vector<std::string> unfit;  // lines taken in place that hold a byte the sink changes

  void line(const char* text, std::size_t n) override { out.append(text, n).push_back('\n'); }
  char* plain_line_room() { return room; }
  void plain_line_made(char* made, std::size_t n) {
    std::string text(made, n);
    for (unsigned char b : text) {
      bool changed = b < 28 || b == 141;
      if (stops != PlainLineStops::rules) changed = changed || b >= 128;
      if (stops == PlainLineStops::json) changed = changed || b < 32 || b == '"' || b == '\\';
      if (changed) unfit.push_back(text);
    }
    out += text + "\n";
    ++taken_in_place;
  }
  PlainLineStops plain_line_stops() const { return stops; }
};

TEST(PlainLines, LinesTakenInPlaceAreTheLinesTheRulesMake) {
  std::mt19937 random(17);
  const unsigned char special[] = {13, 13, 1, 10, 141, 27, 0, ' ', ' ', 'm', 9, 28, 31, '"', '\\', 128, 200, 255};
  for (PlainLineStops stops : {PlainLineStops::rules, PlainLineStops::ascii, PlainLineStops::json}) {
    int in_place = 0;
    for (int round = 0; round < 300; ++round) {
      std::string text;
      int length = static_cast<int>(random() % 2000);
      int special_odds = static_cast<int>(random() % 12) + 1;
      for (int i = 0; i < length; ++i) {
        bool plain = static_cast<int>(random() % 200) >= special_odds;
        text += static_cast<char>(plain ? 32 + random() % 95 : special[random() % sizeof special]);
      }
      bool include_kludges = round % 2 == 1;
      test::BodyReference reference;
      reference.include_kludges = include_kludges;
      for (unsigned char b : text) reference.byte(b);
      reference.finish();

      // In pieces of random sizes, some with room to read past them and some without.
      InPlaceLines lines;
      lines.stops = stops;
      BodyState state;
      reset_body(&state);
      for (std::size_t at = 0; at < text.size();) {
        std::size_t n = std::min<std::size_t>(text.size() - at, random() % 700);
        std::vector<uint8_t> piece(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(at + n));
        std::size_t readable = n;
        if (random() % 2) {
          readable = n + body_line_limit;
          piece.resize(readable, static_cast<uint8_t>(random()));
        }
        body_rules::decode_body(&state, piece.data(), static_cast<int>(n), readable, include_kludges, &lines);
        at += n;
      }
      body_rules::finish_body_lines(&state, &lines);
      lines.out += "\n";
      ASSERT_EQ(lines.out, reference.out) << "round " << round;
      ASSERT_TRUE(lines.unfit.empty()) << lines.unfit.front();
      in_place += lines.taken_in_place;
    }
    EXPECT_GT(in_place, 50) << "hardly any line was taken in place";
  }
}

}  // namespace
}  // namespace cvx
