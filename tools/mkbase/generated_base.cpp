/*
 * Builds a base of made-up messages from one seeded number stream. Boards are drawn first, then
 * the index order, the share of text blocks per message and the reply links; after that one loop
 * in number order writes each message's text and header, so just one body is in memory at a time.
 * Each draw moves the stream on, so adding, dropping or moving one changes what a given seed
 * produces.
 */
#include "generated_base.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failure.h"
#include "record_sizes.h"
#include "records/record_encoders.h"

namespace mkbase {
namespace {

struct Random {
  uint64_t state;
  uint64_t next() {  // splitmix64: the same numbers on every host
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
};

const char* const words[] = {"the",     "board", "modem",   "baud",    "node",       "sysop",    "file",    "upload",
                             "thanks",  "for",   "message", "reply",   "door",       "game",     "night",   "call",
                             "line",    "busy",  "echo",    "net",     "mail",       "point",    "zone",    "packet",
                             "archive", "press", "any",     "key",     "hello",      "world",    "carrier", "lost",
                             "again",   "today", "weekend", "meeting", "Rivermouth", "Lakeside", "club",    "news"};

// The text in as many blocks as it fills, each full but the last.
void put_text_blocks(const std::string& text, std::vector<unsigned char>* blocks) {
  std::size_t count = (text.size() + block_text - 1) / block_text;
  blocks->assign(count * block_bytes, 0);
  for (std::size_t b = 0; b < count; ++b) {
    cvx::encode_text_block(std::string_view(text).substr(b * block_text, block_text), &(*blocks)[b * block_bytes]);
  }
}

}  // namespace

void write_generated(const Output& out, const char* dos_root, const Generation& asked) {
  const long messages = asked.messages, boards = asked.boards, text_bytes = asked.text_bytes;
  const bool reach_last_block = asked.reach_last_block;
  // An option value that is no number arrives from main as 0, so the lower limits catch that too,
  // before any file is written.
  if (messages < 1 || messages > 32767) fail("--messages is 1..32767");
  if (boards < 1 || boards > board_total) fail("--boards is 1..200");
  Random random{asked.seed};
  std::string names[board_total];
  for (long b = 0; b < board_total; ++b) {
    if (b < boards) names[b] = "Synthetic Board " + std::to_string(b + 1);
  }
  write_config(out, config_directory(out, dos_root, ""), -1, config_directory(out, dos_root, ""), -1,
               static_cast<long>(config_bytes));
  write_boards(out, "", names, nullptr);

  std::vector<unsigned char> board_of(static_cast<std::size_t>(messages) + 1);
  long active[board_total] = {};
  for (long n = 1; n <= messages; ++n) {
    unsigned b = random.below(static_cast<unsigned>(boards)) + 1;
    board_of[static_cast<std::size_t>(n)] = static_cast<unsigned char>(b);
    ++active[b - 1];
  }
  write_info(out, "", active);

  std::vector<long> order(static_cast<std::size_t>(messages));
  for (long n = 0; n < messages; ++n) order[static_cast<std::size_t>(n)] = n + 1;
  // Fisher-Yates from the end: position i - 1 swaps with one of the i positions up to it, so each
  // number stays in the index exactly once.
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.below(static_cast<unsigned>(i))]);
  std::FILE* f = create(out, "", "MSGIDX.BBS");
  for (long number : order) {
    unsigned char bytes[cvx::msg_idx_entry_bytes];
    cvx::encode_index_entry(word(static_cast<unsigned long>(number)), board_of[static_cast<std::size_t>(number)],
                            bytes);
    write_bytes(f, bytes, sizeof bytes);
  }
  finish(f);

  // Whole blocks per message, as many as the 16-bit first block allows in all: every
  // message gets one and the rest go to messages picked at random.
  long wanted_blocks = text_bytes / static_cast<long>(block_text);
  long sharing = messages;  // the messages the wanted blocks go to
  if (reach_last_block) {
    if (messages < 2) fail("--reach-last-block needs two messages or more");
    wanted_blocks = 65535;
    sharing = messages - 1;
  }
  if (wanted_blocks > 65535) wanted_blocks = 65535;
  // Each sharing message needs a block, so a small or negative --text-bytes is raised: 1000 bytes
  // for 32767 messages become 32767 blocks.
  if (wanted_blocks < sharing) wanted_blocks = sharing;
  std::vector<uint16_t> block_counts(static_cast<std::size_t>(messages) + 1, 1);
  // A count cannot overflow its 16 bits: a message that drew every extra would hold 1 + 65535 -
  // sharing, at most 65535.
  for (long extra = wanted_blocks - sharing; extra > 0; --extra) {
    ++block_counts[random.below(static_cast<unsigned>(sharing)) + 1];
  }
  // The draws above stop one short of the last message, so its count was still 1. The others fill
  // blocks 0..65534, and this text runs from 65535 to 131069.
  if (reach_last_block) block_counts[static_cast<std::size_t>(messages)] = 65535;

  // Reply chains: a message answers the one before it now and then, and that one
  // then names it as its answer.
  std::vector<unsigned char> answers_previous(static_cast<std::size_t>(messages) + 2, 0);
  for (long n = 2; n <= messages; ++n) answers_previous[static_cast<std::size_t>(n)] = random.below(3) == 0;

  std::FILE* headers = create(out, "", "MSGHDR.BBS");
  std::FILE* text = create(out, "", "MSGTXT.BBS");
  std::size_t next_block = 0;
  std::string body;
  std::vector<unsigned char> blocks;
  for (long n = 1; n <= messages; ++n) {
    std::size_t size = block_counts[static_cast<std::size_t>(n)] * block_text;
    body.clear();
    // Drops what no longer fits, so the last line may be cut at any point; with the closing
    // carriage return the body is then exactly `size` bytes and fills its blocks.
    auto put = [&](unsigned char byte) {
      if (body.size() + 1 >= size) return;  // the last byte is the closing carriage return
      body.push_back(static_cast<char>(byte));
    };
    auto put_string = [&](const char* s) {
      for (; *s; ++s) put(static_cast<unsigned char>(*s));
    };
    auto put_line_end = [&]() {
      // One draw settles both: 1 line end in 40 gets the soft return and half get a line feed,
      // those with a soft return included.
      unsigned pick = random.below(40);
      if (pick == 0) put(0x8D);  // a soft return before the real one
      put('\r');
      if (pick < 20) put('\n');
    };
    if (random.below(3) == 0) {
      put(1);
      put_string("MSGID: 1:555/");
      put_string(std::to_string(n).c_str());
      put_string(" 5a5e");
      put_string(std::to_string(n % 9973).c_str());
      put_line_end();
      if (random.below(2) == 0) {
        put(1);
        put_string("PID: Rivermouth Mailer 2.1");
        put_line_end();
      }
    }
    // Lines of 20 to 79 characters, now and then a long paragraph that wraps, a kludge
    // line in the middle or a line in colour.
    while (body.size() + 1 < size) {
      unsigned kind = random.below(40);
      if (kind == 0) {
        put(1);
        put_string("PATH: 555/1 555/2");
        put_line_end();
        continue;
      }
      // Kind 0 is gone by here: 1 to 4 give paragraphs of up to 100 to 499 columns, the rest lines
      // of up to 30 to 79, and 5 is such a line in colour.
      std::size_t target = kind < 5 ? 100 + random.below(400) : 30 + random.below(50);
      bool coloured = kind == 5;
      if (coloured) put_string("\x1b[1;33m");
      std::size_t column = 0;
      for (;;) {
        const char* word = words[random.below(sizeof words / sizeof words[0])];
        std::size_t length = std::strlen(word);
        // With a target of 30, a line at column 20 has no room for a space and a ten-letter word
        // (31), so it ends there. The first word is taken whatever its length.
        if (column > 0 && column + 1 + length > target) break;
        if (column > 0) put(' ');
        put_string(word);
        // Counts the word even when put dropped it, so the loop still ends once the body is full;
        // colour sequences take no columns.
        column += (column > 0 ? 1 : 0) + length;
        if (column + 4 > target) break;
      }
      if (coloured) put_string("\x1b[0m");
      put_line_end();
    }
    body.push_back('\r');
    put_text_blocks(body, &blocks);
    std::size_t count = blocks.size() / block_bytes;
    write_bytes(text, blocks.data(), blocks.size());

    static const char* const people[] = {"Pat Sample", "Lee Placeholder", "Sam Example", "Robin Testcase",
                                         "Alex Dummy", "Kim Fictional",   "Jo Nobody",   "Chris Imaginary"};
    static const char* const topics[] = {"Modem settings",  "Re: Door games",     "Net mail routing", "File areas",
                                         "Weekend meeting", "Lakeside club news", "Upload ratios",    "Echo rules"};
    cvx::HeaderFields fields;
    fields.number = word(static_cast<unsigned long>(n));
    fields.prev_reply = answers_previous[static_cast<std::size_t>(n)] ? word(static_cast<unsigned long>(n - 1)) : 0;
    fields.next_reply = answers_previous[static_cast<std::size_t>(n) + 1] ? word(static_cast<unsigned long>(n + 1)) : 0;
    // word keeps 16 bits, so a start past 65535 would wrap to the front of the file. The shares
    // above bring the last start to 65535 at most.
    if (next_block > 65535 || count > 65535) fail("the text does not fit 65536 blocks; ask for fewer --text-bytes");
    fields.first_block = word(next_block);
    fields.block_count = word(count);
    next_block += count;
    char clock[8], day[12];
    std::snprintf(clock, sizeof clock, "%02u:%02u", random.below(24), random.below(60));
    std::snprintf(day, sizeof day, "%02u-%02u-%02u", random.below(12) + 1, random.below(28) + 1, 90 + random.below(6));
    std::string to = n % 5 == 0 ? std::string("All") : std::string(people[random.below(8)]);
    std::string from = std::string(people[random.below(8)]) + " " + std::to_string(n % 97);
    std::string subject = std::string(topics[random.below(8)]) + " " + std::to_string(n % 311);
    fields.time_text = {clock};
    fields.date_text = {day};
    fields.to_name = {to};
    fields.from_name = {from};
    fields.subject = {subject};
    unsigned char h[header_bytes] = {};
    cvx::encode_header(fields, h);
    // Written in number order with no gaps, so message n's header is record n - 1, as in a
    // described base.
    write_bytes(headers, h, sizeof h);
  }
  finish(headers);
  finish(text);
}

}  // namespace mkbase
