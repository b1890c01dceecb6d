#include "export/jsonl_writer.h"

#include "export/stored_date.h"
#include "platform/cp437.h"

namespace cvx {
namespace {

constexpr std::size_t message_room = 64 * 1024;

void append_string(std::string* out, const char* text, std::size_t n) {
  *out += '"';
  append_json_string_text(out, text, n);
  *out += '"';
}

template <int capacity>
void append_field(std::string* out, const char* key, const PrefixedText<capacity>& field) {
  *out += key;
  append_string(out, field.chars, static_cast<std::size_t>(field_length(field)));
}

void append_link(std::string* out, const char* key, uint16_t link) {
  *out += key;
  *out += link == 0 ? std::string("null") : std::to_string(link);
}

}  // namespace

void append_json_string_text(std::string* out, const char* text, std::size_t n) {
  static const char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    auto b = static_cast<uint8_t>(text[i]);
    if (b >= 0x80) {
      const Utf8Form& form = utf8_form_of(b);
      out->append(form.bytes, form.length);
    } else if (b == '"' || b == '\\') {
      *out += '\\';
      *out += static_cast<char>(b);
    } else if (b == '\n') {
      *out += "\\n";
    } else if (b == '\t') {
      *out += "\\t";
    } else if (b < 0x20) {
      *out += "\\u00";
      *out += hex[b >> 4];
      *out += hex[b & 15];
    } else {
      *out += static_cast<char>(b);
    }
  }
}

JsonlWriter::JsonlWriter() {
  object_.reserve(message_room);
  kludges_.reserve(1024);
}

void JsonlWriter::start_file(OutFile* file) {
  out_ = file;
  out_->whole_pieces = true;
}

void JsonlWriter::begin_message(const ExportMessage& m) {
  const MsgHeader& h = *m.header;
  object_.clear();
  kludges_.clear();
  object_ += "{\"board\":" + std::to_string(m.board_number);
  append_field(&object_, ",\"board_name\":", m.board->name);
  object_ += ",\"number\":" + std::to_string(h.number);
  object_ += ",\"position\":" + std::to_string(m.position);
  object_ += ",\"count\":" + std::to_string(m.count);
  append_field(&object_, ",\"date\":", h.date_text);
  append_field(&object_, ",\"time\":", h.time_text);
  StoredDate date = read_stored_date(h.date_text.chars, field_length(h.date_text), h.time_text.chars,
                                     field_length(h.time_text));
  object_ += ",\"datetime\":";
  object_ += date.readable ? "\"" + iso8601_date(date) + "\"" : std::string("null");
  append_field(&object_, ",\"from\":", h.from_name);
  append_field(&object_, ",\"to\":", h.to_name);
  append_field(&object_, ",\"subject\":", h.subject);
  append_link(&object_, ",\"reply_to\":", h.prev_reply);
  append_link(&object_, ",\"next_reply\":", h.next_reply);
  object_ += ",\"text\":\"";
}

void JsonlWriter::line(const char* text, std::size_t n) {
  append_json_string_text(&object_, text, n);
  object_ += "\\n";
}

void JsonlWriter::kludge_line(const char* text, std::size_t n) {
  if (!kludges_.empty()) kludges_ += ',';
  append_string(&kludges_, text, n);
}

void JsonlWriter::end_message(bool complete) {
  // A message whose text could not be read whole is left out altogether.
  if (!complete) return;
  object_ += "\",\"kludges\":[";
  object_ += kludges_;
  object_ += "]}\n";
  out_write_piece(out_, object_.data(), object_.size());
}

}  // namespace cvx
