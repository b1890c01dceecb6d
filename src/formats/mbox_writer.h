// Messages as a mailbox in the mboxrd form of the default mbox format (RFC 4155): LF
// line ends; each message a "From " line, its header fields, an empty line, its body
// lines in UTF-8 (a line that matches ^>*From gets one more >), and an empty line.
// The file only ever ends after a whole message. Message-IDs as formats/message_id.h
// makes them, each message marked with the rule's X-BBS-ID-Rule field, and a List-Id
// per board.
#pragma once
#include <string>

#include "formats/format_writer.h"
#include "formats/message_body_rules.h"
#include "formats/message_id.h"
#include "formats/piece_buffer.h"

namespace cvx {

// A maildir's message is the same message without the "From " line, the quoting and
// the empty line after it, in a file of its own named after its Message-ID.
enum class MailForm { mbox, maildir };

struct MboxWriter final : FormatWriter {
  explicit MboxWriter(std::string domain, MailForm form = MailForm::mbox);
  bool wants_ids() const override { return true; }
  void expect_messages(unsigned long messages) override { expected_messages_ = messages; }
  void start_file(OutFile* file) override;
  void start_folder(MaildirFolder* folder) override { folder_ = folder; }
  void begin_message(const ExportMessage& message) override;
  void line(const char* text, std::size_t n) override;
  void end_message(bool complete) override;

  // A plain line of ASCII text, as it stands, straight into the message.
  char* plain_line_room() { return message_.room(body_line_limit + 2); }
  void plain_line_made(char* room, std::size_t n);
  body_rules::PlainLineStops plain_line_stops() const { return body_rules::PlainLineStops::ascii; }

 private:
  void put_address(PieceBuffer* out, std::string_view field, StoredText name, const char* address,
                   std::size_t address_n);

  std::string domain_;
  MailForm form_;
  OutFile* out_ = nullptr;
  MaildirFolder* folder_ = nullptr;  // none in a dry run
  std::string file_name_;            // the maildir file of the message in hand
  // Texts of the message in hand, kept from message to message for their room: an
  // address, the IDs (the message's own, or its references), and the UTF-8 of a
  // text that needs encoding.
  std::string address_, ids_, name_, text_;
  // The board's fields, made again only when the board changes.
  int board_number_ = -1;
  std::string board_name_;
  PieceBuffer board_fields_{1024};
  PieceBuffer message_;        // the message in hand, written when it is whole
  MessageIdCopies id_copies_;  // so that no two messages of the file share an ID
  unsigned long expected_messages_ = 0;
};

// "List-Id: NAME <board-N.DOMAIN>\n" (RFC 2919): the board's name (UTF-8) as the
// phrase, by the rules of a display name, cut at whole characters where its encoded
// form would pass 255 characters; without a phrase for an empty name. Nothing for a
// domain so long that the identifier would pass 255 characters, which RFC 2919 does
// not allow.
void put_list_id_field(PieceBuffer* out, int board_number, const std::string& name, const std::string& domain);

}  // namespace cvx
