#include "formats/mbox_writer.h"

#include <cstring>

#include "formats/archive_reading.h"
#include "formats/decimal.h"
#include "formats/mail_header.h"
#include "formats/stored_date.h"
#include "platform/base_limits.h"
#include "platform/utf8_output.h"

namespace cvx {
namespace {

// Most messages fit; a longer one makes it grow.
constexpr std::size_t message_room = 64 * 1024;
// The mark of the ID rule, written whole after every Message-ID.
constexpr char id_rule_field[] = "X-BBS-ID-Rule: 2\n";
static_assert(message_id_rule == 2, "the field names the rule");
// RFC 2919's bound, kept for the phrase as well as for the list's identifier.
constexpr std::size_t list_id_most = 255;

// The field's value as one line: a fold is a line end before a blank.
std::size_t unfolded_length(const PieceBuffer& field) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < field.used; ++i) {
    bool fold = field.data()[i] == '\n' && i + 1 < field.used && field.data()[i + 1] == ' ';
    if (!fold) ++length;
  }
  return length;
}

// The length of the last UTF-8 character of a non-empty text.
std::size_t last_character_length(const std::string& text) {
  std::size_t at = text.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80) --at;
  return text.size() - at;
}

// A body line that a reader would take for the start of a message, or for one
// quoted before: ^>*From .
bool needs_quoting(const char* text, std::size_t n) {
  std::size_t at = 0;
  while (at < n && text[at] == '>') ++at;
  return n - at >= 5 && std::memcmp(text + at, "From ", 5) == 0;
}

}  // namespace

void put_list_id_field(PieceBuffer* out, int board_number, const std::string& name, const std::string& domain) {
  std::string id = "board-" + std::to_string(board_number) + "." + domain;
  if (id.size() > list_id_most) return;
  if (name.empty()) {
    put_token_field(out, "List-Id", "<" + id + ">");
    return;
  }
  // What stands around the phrase: "List-Id: ", " <", the identifier, ">" and the
  // line end.
  const std::size_t around = std::strlen("List-Id: ") + id.size() + 4;
  std::string phrase = name;
  PieceBuffer field(512);
  while (true) {
    field.clear();
    put_address_field(&field, "List-Id", phrase, id);
    if (unfolded_length(field) - around <= list_id_most) break;
    phrase.resize(phrase.size() - last_character_length(phrase));
    if (phrase.empty()) {
      field.clear();
      put_token_field(&field, "List-Id", "<" + id + ">");
      break;
    }
  }
  out->append(field);
}

MboxWriter::MboxWriter(std::string domain, MailForm form)
    : domain_(std::move(domain)),
      form_(form),
      address_(local_part_room + 1 + domain_.size(), '\0'),
      ids_(message_id_room(domain_) * (most_ancestors + 1), '\0'),
      message_(message_room) {}

void MboxWriter::start_file(OutFile* file) {
  out_ = file;
  out_keep_whole_pieces(out_);
  forget_message_id_copies(&id_copies_);
  reserve_message_id_copies(&id_copies_, expected_messages_);
}

// Made for every message, straight into the message's piece; only a text that needs
// encoding, quoting or a fold goes through the strings kept for their room.
void MboxWriter::begin_message(const ExportMessage& m) {
  prefetch_message_id_copy(id_copies_, m.id);
  StoredDate date = read_stored_date(m.date_text.chars, m.date_text.length, m.time_text.chars, m.time_text.length);
  // A mailbox's message is made straight in the file's buffer where it has room; a
  // maildir's goes to a file of its own.
  if (form_ == MailForm::mbox) start_piece(&message_, out_, message_room);
  else message_.clear();
  // The sender's address: its local part, '@' and the domain.
  char* address = address_.data();
  std::size_t address_n = address_local_part(m.from_name.chars, m.from_name.length, address);
  address[address_n++] = '@';
  std::memcpy(address + address_n, domain_.data(), domain_.size());
  address_n += domain_.size();
  if (form_ == MailForm::mbox) {
    char* at = message_.room(address_n + 48);
    std::memcpy(at, "From ", 5);
    std::memcpy(at + 5, address, address_n);
    at += 5 + address_n;
    *at++ = ' ';
    at = put_asctime_date(at, date);
    *at++ = '\n';
    message_.commit(at);
  }
  put_address(&message_, "From", m.from_name, address, address_n);
  address_n = address_local_part(m.to_name.chars, m.to_name.length, address);
  address[address_n++] = '@';
  std::memcpy(address + address_n, domain_.data(), domain_.size());
  address_n += domain_.size();
  put_address(&message_, "To", m.to_name, address, address_n);
  if (!put_plain_text_field(&message_, "Subject", m.subject.chars, m.subject.length)) {
    header_text_utf8(m.subject.chars, m.subject.length, &text_);
    put_text_field(&message_, "Subject", text_);
  }
  char text[64];
  put_token_field(&message_, "Date", text, static_cast<std::size_t>(put_rfc5322_date(text, date) - text));
  // The stored date and time as one text: 8 and 5 characters as a rule.
  std::size_t stored_n = m.date_text.length + 1 + m.time_text.length;
  if (stored_n <= sizeof text) {
    std::memcpy(text, m.date_text.chars, m.date_text.length);
    text[m.date_text.length] = ' ';
    std::memcpy(text + m.date_text.length + 1, m.time_text.chars, m.time_text.length);
  }
  if (m.time_text.length == 0 || stored_n > sizeof text ||
      !put_plain_text_field(&message_, "X-BBS-Date", text, stored_n)) {
    header_text_utf8(m.date_text.chars, m.date_text.length, &text_);
    if (m.time_text.length != 0) {
      header_text_utf8(m.time_text.chars, m.time_text.length, &name_);
      text_ += ' ';
      text_ += name_;
    }
    put_text_field(&message_, "X-BBS-Date", text_);
  }

  unsigned copy = m.id_suffix != 0 ? m.id_suffix : take_message_id_copy(&id_copies_, m.id);
  char* id = ids_.data();
  std::size_t id_n = static_cast<std::size_t>(put_message_id(id, m.id, copy, domain_) - id);
  put_token_field(&message_, "Message-ID", id, id_n);
  if (form_ == MailForm::maildir) {
    auto at_sign = static_cast<const char*>(std::memchr(id, '@', id_n));
    file_name_ = maildir_name_for(id + 1, static_cast<std::size_t>(at_sign - id - 1));
  }
  message_.append(id_rule_field, sizeof id_rule_field - 1);
  if (m.ancestor_count > 0) {
    // The references one after another, the parent's last, which In-Reply-To names.
    char* at = id;
    char* parent = id;
    for (int i = 0; i < m.ancestor_count; ++i) {
      if (i > 0) *at++ = ' ';
      parent = at;
      at = put_message_id(at, m.ancestor_ids[i], 1, domain_);
    }
    put_token_field(&message_, "In-Reply-To", parent, static_cast<std::size_t>(at - parent));
    put_token_field(&message_, "References", id, static_cast<std::size_t>(at - id));
  }
  if (m.next_reply != 0) {
    put_token_field(&message_, "X-BBS-Next-Reply", text,
                    static_cast<std::size_t>(put_decimal(text, m.next_reply) - text));
  }
  if (m.board_number != board_number_ ||
      board_name_.compare(0, std::string::npos, m.board_name.chars, m.board_name.length) != 0) {
    board_number_ = m.board_number;
    board_name_.assign(m.board_name.chars, m.board_name.length);
    header_text_utf8(m.board_name.chars, m.board_name.length, &text_);
    board_fields_.clear();
    put_text_field(&board_fields_, "X-BBS-Board", std::to_string(m.board_number) + (text_.empty() ? "" : " " + text_));
    put_list_id_field(&board_fields_, m.board_number, text_, domain_);
  }
  message_.append(board_fields_);
  // The message field at its longest and the MIME fields after it.
  char* at = message_.room(192);
  static constexpr char message_field[] = "X-BBS-Message: ";
  std::memcpy(at, message_field, sizeof message_field - 1);
  at = put_decimal(at + sizeof message_field - 1, m.number);
  *at++ = ' ';
  *at++ = '(';
  at = put_decimal(at, static_cast<long>(m.position));
  std::memcpy(at, " of ", 4);
  at = put_decimal(at + 4, static_cast<long>(m.count));
  *at++ = ')';
  *at++ = '\n';
  static constexpr char mime_fields[] =
      "MIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: 8bit\n"
      "\n";
  std::memcpy(at, mime_fields, sizeof mime_fields - 1);
  message_.commit(at + sizeof mime_fields - 1);
}

// A name and its address: as it stands where it can, else through the UTF-8 text.
void MboxWriter::put_address(PieceBuffer* out, std::string_view field, StoredText name, const char* address,
                             std::size_t address_n) {
  if (put_plain_address_field(out, field, name.chars, name.length, address, address_n)) return;
  header_text_utf8(name.chars, name.length, &name_);
  put_address_field(out, field, name_, std::string(address, address_n));
}

void MboxWriter::line(const char* text, std::size_t n) {
  char* at = message_.room(utf8_room(n) + 2);
  if (form_ == MailForm::mbox && needs_quoting(text, n)) *at++ = '>';
  at = convert_to_utf8(at, text, n);
  *at++ = '\n';
  message_.commit(at);
}

void MboxWriter::plain_line_made(char* room, std::size_t n) {
  if (form_ == MailForm::mbox && needs_quoting(room, n)) {
    std::memmove(room + 1, room, n);
    *room = '>';
    ++n;
  }
  room[n] = '\n';
  message_.commit(room + n + 1);
}

void MboxWriter::end_message(bool complete) {
  // A message whose text could not be read whole is left out altogether: a reader
  // never sees half a message.
  if (!complete) return;
  if (form_ == MailForm::maildir) {
    // The counting file tells the export a failure the way any output file does.
    if (folder_ && maildir_write(folder_, file_name_, message_.data(), message_.used) != 0) {
      out_->failed = true;
      out_->where.error = folder_->error;
      out_->where.host_path = folder_->path + "/" + folder_->failed_name;
      return;
    }
    out_write_piece(out_, message_.data(), message_.used);
    return;
  }
  message_.push('\n');
  put_piece(&message_, out_);
}

}  // namespace cvx
