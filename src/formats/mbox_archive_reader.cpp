// A mailbox as MboxWriter writes it, read back message by message.
#include <strings.h>

#include <cstring>

#include "files/line_reader.h"
#include "formats/archive_reading.h"

namespace cvx {
namespace {

bool starts_with(const char* text, std::size_t n, const char* prefix) {
  std::size_t length = std::strlen(prefix);
  return n >= length && std::memcmp(text, prefix, length) == 0;
}

// The value of a header field of this name (any letter case), blanks around it
// left out; false for another field.
bool field_value(const std::string& field, const char* name, std::string* value) {
  std::size_t length = std::strlen(name);
  // The size test comes first so that field[length] exists; the colon must follow the name
  // directly, so "Message-IDs: x" is not taken for "Message-ID".
  if (field.size() <= length || field[length] != ':' || strncasecmp(field.c_str(), name, length) != 0) return false;
  std::size_t first = field.find_first_not_of(" \t", length + 1);
  std::size_t last = field.find_last_not_of(" \t");
  *value = first == std::string::npos ? std::string() : field.substr(first, last - first + 1);
  return true;
}

// What is known of one message between lines: start_message resets it, take_field and body_line
// fill it, and finish_message judges and indexes it.
struct MessageInHand {
  bool open = false;
  bool in_body = false;
  std::string field;  // the header field being gathered, unfolded
  bool has_rule_mark = false;
  bool has_bbs_fields = false;
  bool id_read = false;
  ArchivedMessage archived;
  std::size_t pending_empty_lines = 0;  // the last of them separates it from the next
  BodyDigester body;
};

// Runs only once the line after a field has shown that no continuation follows; a repeated field
// overrides what the earlier one set.
void take_field(MessageInHand* m) {
  std::string value;
  if (field_value(m->field, "Message-ID", &value)) {
    m->id_read = read_archived_id(value.data(), value.size(), &m->archived.stem, &m->archived.suffix);
  } else if (field_value(m->field, "X-BBS-ID-Rule", &value)) {
    m->has_rule_mark = value == "2";
  } else if (field_value(m->field, "X-BBS-Message", &value)) {
    m->has_bbs_fields = true;
  }
  m->field.clear();
}

// The message in hand is whole: indexed, or what is wrong with it.
bool finish_message(MessageInHand* m, ArchiveIndex* index, ArchiveReading* reading, bool at_end) {
  // Nothing is open before the first From line, nor at the end of an input without lines.
  if (!m->open) return true;
  if (!m->in_body) {
    reading->verdict = at_end ? ArchiveVerdict::cut : ArchiveVerdict::not_archive;
    reading->why = at_end ? "its last message is cut" : "a message has no body";
    return false;
  }
  // The empty line that ends the header is not counted here, so a message with an empty body still
  // needs a second one as its separator.
  if (m->pending_empty_lines == 0) {
    reading->verdict = at_end ? ArchiveVerdict::cut : ArchiveVerdict::not_archive;
    reading->why = at_end ? "its last message is cut" : "a message does not end with an empty line";
    return false;
  }
  if (!m->has_rule_mark || !m->id_read) {
    if (m->has_bbs_fields && !m->has_rule_mark) {
      reading->verdict = ArchiveVerdict::earlier_rule;
    } else {
      reading->verdict = ArchiveVerdict::not_archive;
      reading->why = "a message has no Message-ID and X-BBS-ID-Rule as CVX writes them";
    }
    return false;
  }
  // Starts at 1 because the last empty line is the separator: with 3 pending, 2 go into the body
  // before the digest is taken.
  for (std::size_t i = 1; i < m->pending_empty_lines; ++i) m->body.text.push_back('\n');
  m->archived.digest = m->body.digest();
  m->archived.digested = true;
  index_archived(index, m->archived);
  ++reading->messages;
  m->open = false;
  return true;
}

void start_message(MessageInHand* m) {
  m->open = true;
  m->in_body = false;
  m->field.clear();
  m->has_rule_mark = m->has_bbs_fields = m->id_read = false;
  m->archived = ArchivedMessage();
  m->pending_empty_lines = 0;
  m->body.clear();
}

// Empty lines are held back until a later line proves them part of the body; those still pending
// at the end are left to finish_message.
void body_line(MessageInHand* m, const char* text, std::size_t n) {
  if (n == 0) {
    ++m->pending_empty_lines;
    return;
  }
  m->body.text.append(m->pending_empty_lines, '\n');
  m->pending_empty_lines = 0;
  // ">From " and its deeper forms were given one ">" more.
  std::size_t quotes = 0;
  while (quotes < n && text[quotes] == '>') ++quotes;
  // Only one ">" goes: ">>From x" becomes ">From x", while ">Hello" keeps its mark.
  if (quotes > 0 && starts_with(text + quotes, n - quotes, "From ")) {
    ++text;
    --n;
  }
  append_cp437_of_utf8(&m->body.text, text, n);
  m->body.text.push_back('\n');
}

}  // namespace

// On a failure, the messages before the faulty one stay in the index and in the count.
ArchiveReading read_mbox_archive(int fd, uint64_t length, ArchiveIndex* index) {
  ArchiveReading reading;
  LineReader reader;
  start_line_reader(&reader, fd, length);
  MessageInHand m;
  const char* text;
  std::size_t n;
  bool ended = true;
  uint64_t at = 0;
  int got;
  bool first = true;
  while ((got = next_line(&reader, &text, &n, &ended, &at)) == line_read) {
    // Inside a header such a line starts nothing. In a body it always does, and finish_message
    // then refuses the previous message if no empty line came before.
    if (starts_with(text, n, "From ") && (first || m.in_body)) {
      if (!finish_message(&m, index, &reading, false)) return reading;
      start_message(&m);
      reading.last_start = at;
    } else if (first) {
      reading.verdict = ArchiveVerdict::not_archive;
      reading.why = "it does not start with a From line";
      return reading;
    } else if (!m.in_body) {
      if (n > 0 && (text[0] == ' ' || text[0] == '\t')) {
        // The line end is dropped but the leading blank stays, so folded tokens remain apart.
        m.field.append(text, n);
      } else {
        if (!m.field.empty()) take_field(&m);
        if (n == 0) m.in_body = true;
        else m.field.assign(text, n);
      }
    } else {
      body_line(&m, text, n);
    }
    first = false;
  }
  if (lines_ended_early(got, reader, &reading)) return reading;
  // The flag starts true, so an input without lines is not called cut here.
  if (!ended) {
    reading.verdict = ArchiveVerdict::cut;
    reading.why = "its last message is cut";
    return reading;
  }
  // The result can be ignored, as a failure has already set the verdict in the reading returned
  // next.
  finish_message(&m, index, &reading, true);
  return reading;
}

}  // namespace cvx
