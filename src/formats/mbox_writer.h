// Messages as a mailbox in the mboxrd form of the default mbox format (RFC 4155): LF
// line ends; each message a "From " line, its header fields, an empty line, its body
// lines in UTF-8 (a line that matches ^>*From gets one more >), and an empty line.
// The file only ever ends after a whole message.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "formats/format_writer.h"
#include "formats/piece_buffer.h"

namespace cvx {

struct MboxWriter final : FormatWriter {
  explicit MboxWriter(std::string domain);
  bool wants_ancestors() const override { return true; }
  void start_file(OutFile* file) override;
  void begin_message(const ExportMessage& message) override;
  void line(const char* text, std::size_t n) override;
  void end_message(bool complete) override;

 private:
  std::string domain_;
  OutFile* out_ = nullptr;
  // Texts of the message in hand, kept from message to message for their room.
  std::string name_, address_, text_, tokens_;
  // The board field, made again only when the board changes.
  int board_number_ = -1;
  std::string board_name_;
  PieceBuffer board_field_{256};
  PieceBuffer message_;  // the message in hand, written when it is whole
  // How often each message number was given an ID in this file, so that no two
  // messages share one: index number + 32768.
  std::unique_ptr<uint16_t[]> ids_given_;
};

}  // namespace cvx
