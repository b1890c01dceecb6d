#include "formats/mbox_writer.h"

#include <cstring>

#include "formats/archive_reading.h"
#include "formats/decimal.h"
#include "formats/mail_header.h"
#include "formats/stored_date.h"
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
    bool fold = field.bytes[i] == '\n' && i + 1 < field.used && field.bytes[i + 1] == ' ';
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
    : domain_(std::move(domain)), form_(form), message_(message_room) {}

void MboxWriter::start_file(OutFile* file) {
  out_ = file;
  out_keep_whole_pieces(out_);
  forget_message_id_copies(&id_copies_);
}

// Made for every message: its texts go through strings kept for their room.
void MboxWriter::begin_message(const ExportMessage& m) {
  prefetch_message_id_copy(id_copies_, m.id);
  StoredDate date = read_stored_date(m.date_text.chars, m.date_text.length, m.time_text.chars, m.time_text.length);
  message_.clear();
  address_local_part(m.from_name.chars, m.from_name.length, &address_);
  address_ += '@';
  address_ += domain_;
  if (form_ == MailForm::mbox) {
    message_ += "From ";
    message_ += address_;
    message_ += ' ';
    message_.commit(put_asctime_date(message_.room(40), date));
    message_ += '\n';
  }
  header_text_utf8(m.from_name.chars, m.from_name.length, &name_);
  put_address_field(&message_, "From", name_, address_);
  header_text_utf8(m.to_name.chars, m.to_name.length, &name_);
  address_local_part(m.to_name.chars, m.to_name.length, &address_);
  address_ += '@';
  address_ += domain_;
  put_address_field(&message_, "To", name_, address_);
  header_text_utf8(m.subject.chars, m.subject.length, &text_);
  put_text_field(&message_, "Subject", text_);
  char date_text[40];
  tokens_.assign(date_text, put_rfc5322_date(date_text, date));
  put_token_field(&message_, "Date", tokens_);
  header_text_utf8(m.date_text.chars, m.date_text.length, &text_);
  if (m.time_text.length != 0) {
    header_text_utf8(m.time_text.chars, m.time_text.length, &name_);
    text_ += ' ';
    text_ += name_;
  }
  put_text_field(&message_, "X-BBS-Date", text_);

  tokens_.clear();
  unsigned copy = m.id_suffix != 0 ? m.id_suffix : take_message_id_copy(&id_copies_, m.id);
  append_message_id(&tokens_, m.id, copy, domain_);
  put_token_field(&message_, "Message-ID", tokens_);
  if (form_ == MailForm::maildir) file_name_ = maildir_name_for(tokens_.data() + 1, tokens_.find('@') - 1);
  message_.append(id_rule_field, sizeof id_rule_field - 1);
  if (m.ancestor_count > 0) {
    tokens_.clear();
    append_message_id(&tokens_, m.ancestor_ids[m.ancestor_count - 1], 1, domain_);
    put_token_field(&message_, "In-Reply-To", tokens_);
    tokens_.clear();
    for (int i = 0; i < m.ancestor_count; ++i) {
      if (i > 0) tokens_ += ' ';
      append_message_id(&tokens_, m.ancestor_ids[i], 1, domain_);
    }
    put_token_field(&message_, "References", tokens_);
  }
  if (m.next_reply != 0) put_token_field(&message_, "X-BBS-Next-Reply", std::to_string(m.next_reply));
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
  char numbers[64];
  char* at = put_decimal(numbers, m.number);
  *at++ = ' ';
  *at++ = '(';
  at = put_decimal(at, static_cast<long>(m.position));
  std::memcpy(at, " of ", 4);
  at = put_decimal(at + 4, static_cast<long>(m.count));
  *at++ = ')';
  *at++ = '\n';
  message_ += "X-BBS-Message: ";
  message_.append(numbers, static_cast<std::size_t>(at - numbers));
  message_ +=
      "MIME-Version: 1.0\n"
      "Content-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: 8bit\n"
      "\n";
}

void MboxWriter::line(const char* text, std::size_t n) {
  char* at = message_.room(utf8_room(n) + 2);
  if (form_ == MailForm::mbox && needs_quoting(text, n)) *at++ = '>';
  at = convert_to_utf8(at, text, n);
  *at++ = '\n';
  message_.commit(at);
}

void MboxWriter::end_message(bool complete) {
  // A message whose text could not be read whole is left out altogether: a reader
  // never sees half a message.
  if (!complete) return;
  if (form_ == MailForm::maildir) {
    // The counting file tells the export a failure the way any output file does.
    if (folder_ && maildir_write(folder_, file_name_, message_.bytes.get(), message_.used) != 0) {
      out_->failed = true;
      out_->where.error = folder_->error;
      out_->where.host_path = folder_->path + "/" + folder_->failed_name;
      return;
    }
    out_write_piece(out_, message_.bytes.get(), message_.used);
    return;
  }
  message_.push('\n');
  out_write_piece(out_, message_.bytes.get(), message_.used);
}

}  // namespace cvx
