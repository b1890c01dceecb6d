#include "export/mbox_writer.h"

#include <cstring>

#include "export/mail_header.h"
#include "export/stored_date.h"
#include "platform/utf8_output.h"

namespace cvx {
namespace {

// One counter for each value of a uint16_t, so any message number cast to that type is a valid
// index.
constexpr std::size_t message_numbers = 65536;
// Most messages fit; a longer one makes it grow.
constexpr std::size_t message_room = 64 * 1024;

std::string message_id(int number, unsigned copy, const std::string& domain) {
  std::string id = "<" + std::to_string(number);
  if (copy > 1) id += "." + std::to_string(copy);
  return id + "@" + domain + ">";
}

template <int capacity>
std::string text_of(const PrefixedText<capacity>& field) {
  return header_text_utf8(field.chars, field_length(field));
}

template <int capacity>
std::string address_of(const PrefixedText<capacity>& field, const std::string& domain) {
  return address_local_part(field.chars, field_length(field)) + "@" + domain;
}

// A body line that a reader would take for the start of a message, or for one
// quoted before: ^>*From .
bool needs_quoting(const char* text, std::size_t n) {
  // For ">>From me" at stops at 2 and seven bytes remain, starting with "From ", so the line needs
  // quoting; the length test keeps memcmp inside the line.
  std::size_t at = 0;
  while (at < n && text[at] == '>') ++at;
  return n - at >= 5 && std::memcmp(text + at, "From ", 5) == 0;
}

}  // namespace

MboxWriter::MboxWriter(std::string domain)
    : domain_(std::move(domain)), message_(message_room), ids_given_(new uint16_t[message_numbers]) {
  header_.reserve(4096);
}

void MboxWriter::start_file(OutFile* file) {
  out_ = file;
  out_keep_whole_pieces(out_);
  std::memset(ids_given_.get(), 0, message_numbers * sizeof ids_given_[0]);
}

void MboxWriter::begin_message(const ExportMessage& m) {
  const MsgHeader& h = *m.header;
  StoredDate date = read_stored_date(h.date_text.chars, field_length(h.date_text), h.time_text.chars,
                                     field_length(h.time_text));
  std::string from_address = address_of(h.from_name, domain_);
  header_.clear();
  header_ += "From ";
  header_ += from_address;
  header_ += ' ';
  header_ += asctime_date(date);
  header_ += '\n';
  put_address_field(&header_, "From", text_of(h.from_name), from_address);
  put_address_field(&header_, "To", text_of(h.to_name), address_of(h.to_name, domain_));
  put_text_field(&header_, "Subject", text_of(h.subject));
  put_token_field(&header_, "Date", rfc5322_date(date));
  std::string stored = text_of(h.date_text);
  if (field_length(h.time_text) != 0) stored += " " + text_of(h.time_text);
  put_text_field(&header_, "X-BBS-Date", stored);

  uint16_t& given = ids_given_[static_cast<uint16_t>(h.number)];
  if (given < UINT16_MAX) ++given;
  put_token_field(&header_, "Message-ID", message_id(h.number, given, domain_));
  if (h.prev_reply != 0) {
    put_token_field(&header_, "In-Reply-To", message_id(h.prev_reply, 1, domain_));
    if (m.ancestor_count > 0) {
      std::string references;
      for (int i = 0; i < m.ancestor_count; ++i) {
        if (i > 0) references += ' ';
        references += message_id(m.ancestors[i], 1, domain_);
      }
      put_token_field(&header_, "References", references);
    }
  }
  if (h.next_reply != 0) put_token_field(&header_, "X-BBS-Next-Reply", std::to_string(h.next_reply));
  std::string board_name = text_of(m.board->name);
  put_text_field(&header_, "X-BBS-Board",
                 std::to_string(m.board_number) + (board_name.empty() ? "" : " " + board_name));
  put_token_field(&header_, "X-BBS-Message",
                  std::to_string(h.number) + " (" + std::to_string(m.position) + " of " + std::to_string(m.count) +
                      ")");
  header_ +=
      "MIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: 8bit\n"
      "\n";
  message_.clear();
  message_.append(header_);
}

void MboxWriter::line(const char* text, std::size_t n) {
  // The two extra bytes are for a quoting mark and the line end, which come on top of the
  // converted text.
  char* at = message_.room(utf8_room(n) + 2);
  if (needs_quoting(text, n)) *at++ = '>';
  at = convert_to_utf8(at, text, n);
  *at++ = '\n';
  message_.commit(at);
}

void MboxWriter::end_message(bool complete) {
  // A message whose text could not be read whole is left out altogether: a reader
  // never sees half a message.
  if (!complete) return;
  message_.push('\n');
  out_write_piece(out_, message_.bytes.get(), message_.size);
}

}  // namespace cvx
